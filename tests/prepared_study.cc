/*
 * Replays recorded key files through felk, at most once per flow, and checks text against golden
 * files. One table ties a flow to its key file, its folder and its starting state. A flow that
 * builds on the typical study has that one run first and its files copied in. Outcomes stay in a
 * static map, so later callers share one folder and one ProgramRun.
 */
#include "tests/prepared_study.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace felk::e2e {
namespace {

struct FlowInfo {
  Flow flow;
  const char* keys;
  const char* folder;
  bool on_typical;  // starts from a copy of the typical study's files
};

constexpr FlowInfo kFlows[] = {
    {Flow::kTypical, "typical_study", "flow_typical", false},
    {Flow::kSimplified, "simplified", "flow_simplified", false},
    {Flow::kSpecified, "specified", "flow_specified", true},
    {Flow::kModifyDelete, "modify_delete", "flow_modify_delete", true},
    {Flow::kOutputScreens, "output_screens", "flow_output_screens", true},
    {Flow::kAppendSubject, "append_subject", "flow_append_subject", true},
    {Flow::kExtravascular, "extravascular", "flow_extravascular", false},
    {Flow::kBatchNonlinear, "batch_nonlinear", "flow_batch_nonlinear", true},
    {Flow::kNewStudyAgain, "new_study_again", "flow_new_study_again", true},
    {Flow::kAppendGroup, "append_group", "flow_append_group", true},
    {Flow::kOutputPrintouts, "output_printouts", "flow_output_printouts", true},
};

const FlowInfo& InfoOf(Flow flow) {
  for (const FlowInfo& info : kFlows) {
    if (info.flow == flow) return info;
  }
  // Reached only for a flow without a row in the table, which is then treated as the typical
  // study.
  return kFlows[0];
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final line end adds no empty line, so texts that differ only there give equal lists, and the
  // failure report then shows the end marker on both sides.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

const char* KeysOf(Flow flow) { return InfoOf(flow).keys; }
bool StartsFromTypical(Flow flow) { return InfoOf(flow).on_typical; }

void CopyStudyFiles(const std::string& from, const std::string& to) {
  for (const auto& [name, bytes] : StudyFiles(from)) WriteBytes(to + "/" + name, bytes);
}

const PreparedStudy& Prepared(Flow flow) {
  static std::map<Flow, PreparedStudy> done;
  auto it = done.find(flow);
  if (it != done.end()) return it->second;
  const FlowInfo& info = InfoOf(flow);
  PreparedStudy study;
  study.dir = FreshDir(info.folder);
  // This nested call goes one level deep, as the typical row does not itself start from a copy.
  if (info.on_typical) CopyStudyFiles(Prepared(Flow::kTypical).dir, study.dir);
  study.run = RunProgram("felk", study.dir, Keys(info.keys));
  // Map entries do not move when others are added, so references handed out earlier stay valid.
  return done.emplace(flow, study).first->second;
}

void ExpectMatchesGolden(const std::string& text, const std::string& name) {
  const char* source = std::getenv("FELK_SOURCE_DIR");
  const std::string path = std::string(source ? source : ".") + "/tests/golden/" + name;
  const char* update = std::getenv("FELK_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    WriteBytes(path, text);
    return;
  }
  ASSERT_TRUE(Exists(path)) << "no golden file " << path;
  const std::string golden = ReadFileBytes(path);
  if (golden == text) return;
  const std::vector<std::string> want = Lines(golden), got = Lines(text);
  std::size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  ADD_FAILURE() << name << " differs first at line " << i + 1 << "\n  golden: \""
                << (i < want.size() ? want[i] : "<end>") << "\"\n  actual: \""
                << (i < got.size() ? got[i] : "<end>") << "\"\n(" << want.size()
                << " golden lines, " << got.size() << " actual)";
}

}  // namespace felk::e2e
