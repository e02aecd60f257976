// The data plot of the specified computation: the observed points of one record on a
// semi-logarithmic grid, in the full layout (before the model is chosen) or the narrow layout
// (behind the critical-point prompts, with the text area right of x = 390).
#pragma once

#include <span>

#include "platform/platform.h"

namespace felk::specified {

struct PlotScale {
  float Cmax = 0, Tmax = 0, Cmin = 1E+05f;
  float Ctop = 0, Cbot = 0;
  int Decades = 1;
  float TimeStep = 0;
  float Tend = 0;
  float TimeTicks = 0;
};

// The scale of points t(1..N), c(1..N) (the spans hold the N points).
PlotScale ComputePlotScale(std::span<const float> t, std::span<const float> c);

enum class PlotLayout { Full, Narrow };

// Draws the plot on the graphics screen. The full layout shows "PLOTTING" while it draws,
// sounds the tone and waits for one key; the narrow layout neither sounds nor waits. The
// graphics screen stays shown; the caller returns to text mode.
void DataPlot(Platform& p, std::span<const float> t, std::span<const float> c, PlotLayout layout);

}  // namespace felk::specified
