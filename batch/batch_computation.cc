/*
 * Runs the batch computation in two phases: first the questions, then the fits. The study files
 * are read in between the file name and the group questions, because the title gives the number of
 * groups to ask about. BatchScreen shows the progress of ComputeAllSubjects, and success and
 * failure both lead back to the launcher.
 */
#include "batch/batch_computation.h"

#include <string>

#include "screens/compute_screen.h"
#include "batch/batch_choices.h"
#include "batch/batch_screen.h"
#include "compute/batch_subject.h"
#include "study_files/study_names.h"
#include "study_files/title_file.h"

namespace felk {
namespace {

using namespace compute;

constexpr const char* kLauncher = "a:felk.exe";
constexpr int kConfirmCol = 25;

}  // namespace

int RunBatchComputation(Platform& p) {
  DrawFrame(p, "* BATCH_COMPUTATION *");
  const std::string typed = AskFileName(p, kConfirmCol);
  p.Color(kLightRed, kBlue);
  p.PrintAt(1, 10, "File :" + typed);
  const std::string base = SafeBaseName(typed);
  batch::BatchStudy study;
  if (Status read = compute::ReadStudyFiles(base + ".TIT", base + ".INP", base + ".out", study);
      !read) {
    return StopWithMessage(p, read.message, kLauncher);
  }

  const int groups = study.Title.GroupCount;
  for (int g = 1; g <= groups; ++g) {
    // Groups count from 1 but Choices from 0, so group 1 fills Choices[0]. Every group is asked
    // before computing starts, since the results layout depends on all the models together.
    batch::GroupChoice& choice = study.Choices[static_cast<std::size_t>(g - 1)];
    choice.ModelNo = batch::AskModel(p, g);
    choice.WeightCode = batch::AskWeight(p, g);
  }

  BlankPromptLines(p);
  p.Color(kYellow, kBlue);
  p.PrintAt(21, 4, "CALCULATING");
  p.PrintAt(22, 4, "Please Waiting");
  BlankRightPanel(p, 3, 22);
  BlankLeftPanel(p, 3, 19);
  batch::BatchScreen screen(p);
  if (Status computed = batch::ComputeAllSubjects(study, screen); !computed) {
    return StopWithMessage(p, computed.message, kLauncher);
  }
  return StartNext(p, kLauncher);
}

}  // namespace felk
