/*
 * Turns the points of one record into a semi-logarithmic plot. ComputePlotScale widens the data
 * range to whole decades and whole time steps, and DataPlot maps that scale to pixels with the
 * geometry of the chosen layout. Ticks, labels and points share the one scale, so they stay
 * aligned when it changes. Times are read by the index of the concentrations, so t must hold at
 * least as many values as c.
 */
#include "specified/data_plot.h"

#include <cmath>
#include <string>

#include "screens/graphics_text.h"
#include "study_files/number_text.h"

namespace felk::specified {
namespace {

struct LayoutGeometry {
  int frame_x1, frame_x2;
  float x0, width;
  float label_centre;
};

constexpr LayoutGeometry kFull{80, 620, 80, 540, 40};
constexpr LayoutGeometry kNarrow{60, 635, 60, 320, 32};
// Pixel rows grow downward: Cbot lies at row 163 and Ctop at 163 - 150 = 13.
constexpr float kAxisBottom = 163;
constexpr float kAxisHeight = 150;

float Log10(float x) { return std::log(x) / std::log(10.0f); }
int Round(float v) { return static_cast<int>(std::lround(v)); }

}  // namespace

PlotScale ComputePlotScale(std::span<const float> t, std::span<const float> c) {
  PlotScale s;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c[i] > s.Cmax) s.Cmax = c[i];
    if (t[i] > s.Tmax) s.Tmax = t[i];
    // Concentrations of 0 have no logarithm; they are left out of the plot and its scale.
    if (c[i] > 0 && c[i] < s.Cmin) s.Cmin = c[i];
  }
  if (s.Cmax <= 0) s.Cmax = 1;
  if (s.Tmax <= 0) s.Tmax = 1;
  s.Ctop = std::pow(10.0f, std::floor(Log10(s.Cmax)) + 1);
  s.Cbot = std::pow(10.0f, std::floor(Log10(s.Cmin)));
  // The 0.1 keeps a quotient just under a whole decade, such as 2.9999, from losing one.
  s.Decades = static_cast<int>(std::floor(Log10(s.Ctop / s.Cbot) + 0.1f));
  // Without a positive concentration Cmin stays at 1E+05, above Ctop, and the count is negative.
  // DataPlot divides by it, so it is held at 1 or more.
  if (s.Decades < 1) s.Decades = 1;
  s.TimeStep = 6 * std::pow(10.0f, std::floor(Log10(s.Tmax)) - 1);
  // The added step puts the end beyond the last time: for Tmax 24 the step is 6 and the end
  // floor(4 + 1) * 6 = 30.
  s.Tend = std::floor(s.Tmax / s.TimeStep + 1) * s.TimeStep;
  s.TimeTicks = s.Tend / s.TimeStep;
  return s;
}

void DataPlot(Platform& p, std::span<const float> t, std::span<const float> c, PlotLayout layout) {
  const LayoutGeometry& g = layout == PlotLayout::Full ? kFull : kNarrow;
  p.Cls();
  p.Screen(2);
  if (layout == PlotLayout::Full) p.PrintAt(1, 1, "PLOTTING");
  p.Box(g.frame_x1, 1, g.frame_x2, 163);
  if (layout == PlotLayout::Narrow) p.Line(390, 1, 390, 163);
  PlotScale s = ComputePlotScale(t, c);

  // A small allowance, so that a tick count such as 13.999999 still draws its last tick.
  for (int i = 0; i <= s.TimeTicks + 0.001f; ++i) {
    int x = Round(g.x0 + i * s.TimeStep * g.width / s.Tend);
    p.Line(x, 163, x, 167);
  }
  for (int i = 0; i <= s.Decades; ++i) {
    int y = Round(kAxisBottom - (static_cast<float>(i) / s.Decades) * kAxisHeight);
    p.Line(Round(g.x0), y, Round(g.x0) - 5, y);
  }
  const int label_count = static_cast<int>(std::lround(s.TimeTicks));
  for (int k = 0; k <= label_count; ++k) {
    std::string label = NumberText(k * s.TimeStep).substr(0, 4);
    float len = static_cast<float>(label.size());
    // Characters are 8 pixels wide, so 4 per character to the left centres the label on its tick.
    float x1 = g.x0 + g.width * k * s.TimeStep / s.Tend - 4 * len;
    DrawGraphicsText(p, 3, x1, x1 + 8 * len, 169, 176, label);
  }
  for (int k = 0; k <= s.Decades; ++k) {
    std::string label = NumberText(std::pow(10.0f, static_cast<float>(k)) * s.Cbot);
    float len = static_cast<float>(label.size());
    float y1 = 159 - kAxisHeight * k / s.Decades;
    DrawGraphicsText(p, 3, g.label_centre - 4 * len, g.label_centre + 4 * len, y1, y1 + 8, label);
  }
  // Natural logarithms serve here because the base cancels in the ratio. From .1 to 100, a value
  // of 3 gives log(30) / log(1000) = 0.492, so y = 163 - 73.9, row 89.
  const float log_bot = std::log(s.Cbot), log_span = std::log(s.Ctop) - log_bot;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c[i] <= 0) continue;
    float x = g.x0 + t[i] * g.width / s.Tend;
    float y = kAxisBottom - (std::log(c[i]) - log_bot) / log_span * kAxisHeight;
    if (y > 2) p.Circle(Round(x), Round(y), 2);
  }
  if (layout == PlotLayout::Full) {
    p.Tone(400, 5);
    p.PrintAt(1, 1, "        ");
    p.WaitKey();
  }
}

}  // namespace felk::specified
