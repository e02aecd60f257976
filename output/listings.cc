#include "output/listings.h"

#include "output/screen_parts.h"

namespace felk {

void ShowOutputMessage(Platform& platform, const std::string& message) {
  DrawMessageBox(platform);
  platform.PrintAt(7, 17, message.substr(0, 46));
  ContinuePause(platform);
}

void RunListing(Platform& platform, OutputStudy& study,
                const std::function<void(Platform&, OutputStudy&)>& listing,
                bool title_only) {
  if (Status files = CheckStudyFiles(study); !files && !title_only) {
    ShowOutputMessage(platform, files.message);
    return;
  }
  platform.Lp().ClearHealth();
  listing(platform, study);
  if (!platform.Lp().Health()) {
    platform.Screen(0);
    platform.Color(7, 9, 3);
    ShowOutputMessage(platform, "Printer error: " + platform.Lp().Health().message);
    platform.Lp().ClearHealth();
  }
}

}  // namespace felk
