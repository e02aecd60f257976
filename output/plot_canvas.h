// Drawing helpers shared by the plots of the output program: real pixel positions made whole,
// the start and the end of a plot, and the one-record plot box.
#pragma once

#include "platform/platform.h"

namespace felk {

// The plot box of the one-record and diagnostic plots; the time axis runs 540 pixels from
// x = 80, the value axis 150 pixels up from y = 163.
constexpr int kPlotLeft = 80, kPlotTop = 1, kPlotRight = 630, kPlotBottom = 163;
constexpr int kPlotWidth = 540, kPlotHeight = 150;

// The nearest whole pixel; positions far off the screen (or undefined) become a position that
// is off the screen as well, so nothing is drawn there.
int ToPixel(double v);

// Clears both screens, switches to the graphics screen and shows "PLOTTING" at (row, col).
void StartPlot(Platform& platform, int row, int col);
// Erases "PLOTTING" at (row, col), giving back the pixels beneath its text, sounds 400 Hz for 5 ticks and waits for a key.
void EndPlot(Platform& platform, int row, int col);

void PlotCircle(Platform& platform, double x, double y, int radius);
void PlotPixel(Platform& platform, double x, double y);

}  // namespace felk
