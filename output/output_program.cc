/*
 * Opens a study and hands it to one of two front ends. The simplified flag, read at the start,
 * decides whether a file name is asked for and later whether the simplified output or the menu
 * runs. The title file is read first and the results are checked next; unless both succeed, the
 * layout step is skipped, the message is shown and the launcher is started.
 */
#include "output/output_program.h"

#include <cmath>
#include <string>

#include "output/listings.h"
#include "output/results_extent.h"
#include "output/screen_parts.h"
#include "platform/files.h"
#include "screens/colours.h"
#include "screens/yes_no.h"
#include "study_files/study_names.h"

namespace felk {
namespace {

// " File Name = " and its confirmation, until confirmed.
std::string AskFileName(Platform& platform) {
  for (;;) {
    platform.ShowCursor(true);
    platform.Locate(6, 30);
    platform.Print(" File Name = ");
    const std::string name = platform.InputLine(30);
    platform.Color(kLightGreen, kBlue);
    platform.PrintAt(9, 30, " Are You Sure (y/n) ");
    const Key key = WaitOutputKey(platform);
    // Anything but a yes key blanks both lines and asks again, so the loop ends only with a
    // confirmed name.
    if (IsYesKey(key)) return name;
    platform.PrintAt(6, 30, std::string(30, ' '));
    platform.PrintAt(9, 30, std::string(30, ' '));
  }
}

}  // namespace

int RunOutput(Platform& platform) {
  platform.Screen(0);
  platform.Color(kWhite, kLightBlue, kCyan);
  OutputStudy study;
  const bool simplified = ReadSimplifiedFlag() == 1;
  DrawMessageBox(platform);
  study.Ln2 = std::log(2.0f);
  study.Ln10 = std::log(10.0f);
  const std::string typed = simplified ? std::string() : AskFileName(platform);
  SetStudyFileNames(study, typed, simplified);

  Status ready = FileExists(ResolveNoCase(study.TitleFileName))
                     ? ReadOutputTitle(study)
                     : Status::NotFound("File not found: " + study.TitleFileName,
                                        study.TitleFileName);
  // Checked only after a good title read, so the first failure is the one reported.
  if (ready) ready = CheckResultsPresent(study);
  if (!ready) {
    // Without its title file, or before any computation, the study has nothing to show.
    ShowOutputMessage(platform, ready.message);
    StartLauncher(platform, simplified ? "A:felk.EXE" : "a:felk.exe");
    // A failed opening also returns 0; only the screen tells of it.
    return 0;
  }
  FixResultsLayout(study);
  if (simplified) {
    RunSimplifiedOutput(platform, study);
  } else {
    RunOutputMenu(platform, study);
  }
  return 0;
}

}  // namespace felk
