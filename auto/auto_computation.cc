/*
 * Runs the automatic computation from file name to next program. The study's title, data and
 * results files are read into one AutoStudy, which ComputeStudy then works through while
 * AutoScreen shows its progress. A failed read or computation ends with its message and a return
 * to the launcher.
 */
#include "auto/auto_computation.h"

#include <string>

#include "auto/auto_screen.h"
#include "compute/auto_group.h"
#include "screens/compute_screen.h"
#include "study_files/study_names.h"
#include "study_files/title_file.h"

namespace felk {
namespace {

using namespace compute;

constexpr const char* kLauncher = "A:felk.exe";
constexpr const char* kOutputProgram = "A:FELKOUT.EXE";
constexpr int kConfirmCol = 24;

// The base name: "SIMPLE" in the simplified system, else the name the user types and confirms.
std::string ChooseBaseName(Platform& p, bool simplified) {
  if (simplified) return kSimpleBaseName;
  const std::string typed = AskFileName(p, kConfirmCol);
  p.Color(kLightMagenta, kBlue);
  // The heading has room for eight characters, so a ten-letter name shows its first eight;
  // SafeBaseName still gets the full text.
  p.PrintAt(1, 10, "File:" + typed.substr(0, 8));
  p.PrintAt(21, 4, "CALCULATING");
  p.PrintAt(22, 4, "Please Waiting");
  return SafeBaseName(typed);
}

}  // namespace

int RunAutoComputation(Platform& p) {
  // Only the value 1 selects the simplified system, which skips the question and goes on to the
  // output program.
  const bool simplified = ReadSimplifiedFlag() == 1;
  DrawFrame(p, "* AUTO_COMPUTATION *");
  const std::string base = ChooseBaseName(p, simplified);
  // The simplified system spells its files in capitals; names match ignoring case anyway.
  const bool upper = simplified;
  autocomp::AutoStudy study;
  p.Color(kYellow, kBlue);
  if (Status read = compute::ReadStudyFiles(base + (upper ? ".TIT" : ".tit"),
                                            base + (upper ? ".INP" : ".inp"),
                                            base + (upper ? ".OUT" : ".out"), study);
      !read) {
    return StopWithMessage(p, read.message, kLauncher);
  }
  autocomp::AutoScreen screen(p);
  // Results records written before a failure stay in the file.
  if (Status computed = autocomp::ComputeStudy(study, screen); !computed) {
    return StopWithMessage(p, computed.message, kLauncher);
  }
  return StartNext(p, simplified ? kOutputProgram : kLauncher);
}

}  // namespace felk
