#include "tests/prepared_study.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace felk::e2e {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

const PreparedStudy& TypicalStudy() {
  static const PreparedStudy study = [] {
    PreparedStudy s;
    s.dir = FreshDir("typical_study");
    s.run = RunProgram("felk", s.dir, Keys("typical_study"));
    return s;
  }();
  return study;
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
  const std::string golden = FileBytes(path);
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
