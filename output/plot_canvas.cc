/*
 * Frames a plot and draws at real-valued positions. StartPlot comes first and EndPlot last, with
 * the same row and column, since EndPlot erases the eight characters of the word StartPlot printed
 * there.
 */
#include "output/plot_canvas.h"

#include <cmath>

#include "output/screen_parts.h"

namespace felk {

int ToPixel(double v) {
  constexpr double kFarOff = 100000;
  // Limiting before lround keeps the result within int: 1e12 becomes 100000.
  if (!(v > -kFarOff)) return -static_cast<int>(kFarOff);  // also NaN
  if (!(v < kFarOff)) return static_cast<int>(kFarOff);
  return static_cast<int>(std::lround(v));
}

void StartPlot(Platform& platform, int row, int col) {
  platform.Cls();
  platform.Screen(2);
  platform.GraphicsClear();
  platform.PrintAt(row, col, "PLOTTING");
}

void EndPlot(Platform& platform, int row, int col) {
  platform.EraseText(row, col, 8);
  platform.Tone(400, 5);
  WaitOutputKey(platform);
}

void PlotCircle(Platform& platform, double x, double y, int radius) {
  platform.Circle(ToPixel(x), ToPixel(y), radius);
}

void PlotPixel(Platform& platform, double x, double y) { platform.PSet(ToPixel(x), ToPixel(y)); }

}  // namespace felk
