/*
 * Runs a listing between a check of the study files and the reports of what went wrong. Damage and
 * printer failures are shown only after the listing has returned, each in the message box with a
 * pause.
 */
#include "output/listings.h"

#include "output/message_wrap.h"
#include "output/screen_parts.h"
#include "screens/colours.h"

namespace felk {

void ShowOutputMessage(Platform& platform, const std::string& message) {
  DrawMessageBox(platform);
  // Rows 6 to 9 of the box, 46 characters each.
  int row = 6;
  for (const std::string& line : WrapMessage(message, 46)) {
    // Lines beyond the fourth are dropped so that the text stays inside the box.
    if (row > 9) break;
    platform.PrintAt(row++, 17, line);
  }
  ContinuePause(platform);
}

void StartLauncher(Platform& platform, const char* program_file) {
  if (Status started = platform.StartProgram(program_file); !started) {
    ShowOutputMessage(platform, started.message);
  }
}

void RunListing(Platform& platform, OutputStudy& study, const Listing& listing,
                bool title_only) {
  if (Status files = CheckStudyFiles(study); !files && !title_only) {
    ShowOutputMessage(platform, files.message);
    return;
  }
  // Clears an earlier failure, so that the one reported below arose during this listing.
  platform.Lp().ClearHealth();
  if (const Status damage = listing(platform, study); !damage) {
    // The listing may have ended in another screen mode or colour; the message box needs the text
    // screen.
    platform.Screen(0);
    platform.Color(kWhite, kLightBlue, kCyan);
    ShowOutputMessage(platform, damage.message);
  }
  if (!platform.Lp().Health()) {
    platform.Screen(0);
    platform.Color(kWhite, kLightBlue, kCyan);
    ShowOutputMessage(platform, "Printer error: " + platform.Lp().Health().message);
    platform.Lp().ClearHealth();
  }
}

}  // namespace felk
