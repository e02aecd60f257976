/*
 * Writes snapshots of the screen to a log sink and saves changed graphics bitmaps as PNG files.
 * Snapshot compares the screen with the state remembered from the last one and returns early if
 * nothing differs, unless the program is ending. SavePlotIfChanged keeps its own copy of the
 * bitmap, so an unchanged plot is logged again under its earlier file name.
 */
#include "platform/screen_log.h"

#include "platform/cp437.h"
#include "platform/png_writer.h"

namespace felk {

std::string SnapshotBody(const TextGrid& grid) {
  std::string body;
  for (const auto& row : grid) {
    std::string line;
    for (const Cell& cell : row) AppendUtf8(Cp437ToUnicode(cell.ch), line);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // A blank row still adds its newline, so the body has one line for each grid row.
    body += line;
    body += '\n';
  }
  return body;
}

ScreenLog::ScreenLog(std::string program, std::function<void(const std::string&)> sink,
                     std::string plot_dir)
    : program_(std::move(program)), sink_(std::move(sink)), plot_dir_(std::move(plot_dir)) {}

std::string ScreenLog::SavePlotIfChanged(const Platform& screen) {
  if (last_plot_ && *last_plot_ == screen.Pixels()) return last_png_;
  if (!last_plot_) last_plot_ = std::make_unique<Bitmap>();
  *last_plot_ = screen.Pixels();
  // Reset first, so that a failed save does not show the previous plot's file. The bitmap is
  // already remembered by then, so the same plot is not tried again.
  last_png_ = "-";
  if (!plot_dir_.empty()) {
    std::string path = SavePlot(plot_dir_, program_, screen.Pixels());
    if (!path.empty()) last_png_ = path;
  }
  return last_png_;
}

void ScreenLog::Snapshot(const Platform& screen, bool at_end) {
  std::string body = SnapshotBody(screen.Grid());
  bool graphics = screen.InGraphics();
  bool plot_changed = graphics && !(last_plot_ && *last_plot_ == screen.Pixels());
  bool changed = !have_last_ || body != last_body_ || graphics != last_graphics_ || plot_changed;
  if (!changed && !at_end) return;
  // Counted only after the early return, so skipped snapshots leave no gaps in the numbers.
  std::string header = "=== " + program_ + " " + std::to_string(++count_);
  if (graphics) {
    // A plot is saved when the program waits on the graphics screen (and at its end).
    header += " graphics " + SavePlotIfChanged(screen);
  } else {
    header += " text";
  }
  have_last_ = true;
  last_graphics_ = graphics;
  last_body_ = body;
  if (sink_) sink_(header + "\n" + body);
}

void ScreenLog::Sound(const std::string& line) {
  if (sink_) sink_("! " + line + "\n");
}

}  // namespace felk
