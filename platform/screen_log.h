// The screen log of the script console (FELK_SCREEN_LOG). A snapshot is a header line
//   === <program> <n> text
//   === <program> <n> graphics <png file>      ("-" when no PNG file was written)
// followed by the 25 rows as UTF-8, trailing blanks removed; <n> counts this program run's
// snapshots from 1. A snapshot is written before each wait for a key or a line when the
// screen changed since the last one, and always once when the program ends. Sounds add
// "! beep" and "! tone <Hz> <ticks>" lines as they sound. On the graphics screen each wait
// with a changed bitmap also saves the plot as a PNG file in the plot folder.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace felk {

// The 25 rows of the text screen, each as UTF-8 with trailing blanks removed and ended by "\n".
std::string SnapshotBody(const TextGrid& grid);

class ScreenLog {
 public:
  // `sink` receives each piece of log text (may be empty: no log); `plot_dir` empty: no PNG.
  ScreenLog(std::string program, std::function<void(const std::string&)> sink,
            std::string plot_dir);
  void Snapshot(const Platform& screen, bool at_end);
  void Sound(const std::string& line);

 private:
  std::string SavePlotIfChanged(const Platform& screen);

  std::string program_;
  std::function<void(const std::string&)> sink_;
  std::string plot_dir_;
  int count_ = 0;
  bool have_last_ = false;
  bool last_graphics_ = false;
  std::string last_body_;
  std::unique_ptr<Bitmap> last_plot_;  // the bitmap of the last PNG file
  std::string last_png_ = "-";
};

}  // namespace felk
