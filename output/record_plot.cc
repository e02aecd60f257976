// The concentration-time plot of one fitted record, on the normal or the logarithmic scale.
#include "output/record_plot.h"

#include <algorithm>
#include <cmath>

#include "screens/colours.h"
#include "screens/graphics_text.h"
#include "engine/model_catalog.h"
#include "output/menu_actions.h"
#include "pk/peak_search.h"
#include "output/plot_axes.h"
#include "output/plot_canvas.h"
#include "pk/record_curve.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

// The curve is drawn as separate dots: with a last time of 24 on an axis ending at 30 it spans 432
// pixels, so dots lie 1.6 pixels apart.
constexpr int kCurveSteps = 270;

// Cmin keeps its start value when no concentration is positive. MakeLogAxis finds it above a
// smaller largest value and uses that value instead, so a Cmax of 0 gives an axis from 1 to 10.
struct ObservedRange {
  float Cmax = 0;
  float Cmin = 1E5f;  // over the positive concentrations, for the logarithmic axis
  float Tmax = 0;
};

ObservedRange ObservedRangeOf(const CurvePass& pass, const OutputStudy& study) {
  ObservedRange range;
  for (int i = 1; i <= pass.Ws.PairCount; ++i) {
    const float c = pass.Ws.Concentrations[i];
    range.Cmax = std::max(range.Cmax, c);
    if (c > 0) range.Cmin = std::min(range.Cmin, c);
    range.Tmax = std::max(range.Tmax, pass.Ws.Times[i]);
  }
  // The infusion curves peak between observations: the axis must hold the peak as well.
  if (IsLinearModelOfRoute(study.Record.ModelNo, kInfusion)) {
    // With observations up to 4.42 the axis would end at 5, and a peak of 12.6 would fall outside
    // the box; counting the peak moves the top to 20.
    range.Cmax = std::max(range.Cmax, FindCurvePeak(study.Record, study.Data).Concentration);
  }
  return range;
}

void DrawFrameAndLegend(Platform& platform, const OutputStudy& study, bool log_scale) {
  DrawGraphicsText(platform, kTextCentredAcross, 40, 580, 189, 196,
                   "Fig." + NumberText(static_cast<float>(study.RecordNo)) +
                       "   Concentration-Time Curve of " + study.TitleValue(1).substr(0, 12) +
                       " in " + study.TitleValue(2).substr(0, 10));
  DrawGraphicsText(platform, kTextCentredAcross, 250, 410, 181, 188,
                   "Time (" + study.Units.TimeUnit + ") ");
  DrawGraphicsText(platform, kTextRight, 400, 0, 16, 0, "Observed  ");
  DrawGraphicsText(platform, kTextRight, 400, 0, 24, 0, "Calculated");
  DrawGraphicsText(platform, kTextCentredDown, 24, 32, 54, 96, "CONC");
  DrawGraphicsText(platform, kTextRight, 400, 0, 32, 0,
                   "Concentration unit :" + study.Units.ConcUnit6);
  // The legend samples sit at the middle of their 8-pixel text rows: 20 for the row starting at
  // 16, 28 for the one at 24.
  platform.Circle(540, 20, 4);
  for (int x : {537, 539, 541, 543}) platform.PSet(x, 28);
  platform.Box(kPlotLeft, kPlotTop, kPlotRight, kPlotBottom);
  if (log_scale) DrawGraphicsText(platform, kTextRight, 400, 0, 40, 0, "Logrithmic scale");
}

void DrawTimeAxis(Platform& platform, const TimeAxis& time, int label_y) {
  for (int j = 0; j <= time.Intervals; ++j) {
    const double x = j * time.Step * kPlotWidth / time.End + kPlotLeft;
    platform.Line(ToPixel(x), kPlotBottom, ToPixel(x), kPlotBottom + 4);
    const std::string label = TickLabel(static_cast<float>(j) * time.Step, 4);
    // Four pixels per character is half a glyph, which centres the label on its tick: " 12" at
    // tick 296 starts at 284.
    DrawGraphicsText(platform, kTextRight, x - 4.0 * static_cast<double>(label.size()), 0, label_y,
                     0, label);
  }
}

// The normal scale has no tick of its own at 0, where the time axis runs; the logarithmic
// scale ticks its bottom decade as well.
void DrawConcTicks(Platform& platform, int first, int intervals) {
  for (int i = first; i <= intervals; ++i) {
    // The cast keeps the fraction that integer division would drop. Both axis makers give at least
    // one interval, so the divisor is not 0. With four intervals the first tick falls at 125.5,
    // drawn on row 126.
    const int y = ToPixel(kPlotBottom - static_cast<double>(i) / intervals * kPlotHeight);
    platform.Line(kPlotLeft, y, kPlotLeft - 5, y);
  }
}

// The text starts 4 pixels above its tick (159 against 163), so the 8-pixel glyphs straddle it.
// Labels are centred on x = 48.
void DrawConcLabel(Platform& platform, const std::string& label, int i, int intervals) {
  DrawGraphicsText(platform, kTextRight, 48 - 4.0 * static_cast<double>(label.size()), 0,
                   159 - 150.0 * i / intervals, 0, label);
}

// Height above the axis of a value on the logarithmic scale, in pixels.
double LogHeight(float c, const LogAxis& axis) {
  // The base of the logarithm cancels in the ratio. On an axis from 0.1 to 100 a value of 1 is one
  // decade of three, 50 pixels up. The caller must keep c above 0.
  return (std::log(c) - std::log(axis.Bottom)) / (std::log(axis.Top) - std::log(axis.Bottom)) *
         kPlotHeight;
}

}  // namespace

// The ranges come first, because ticks, labels, circles and curve dots are all scaled by the same
// axes. StartPlot clears the screens, so it has to precede any drawing.
void DrawRecordPlot(Platform& platform, const OutputStudy& study, bool log_scale) {
  StartPlot(platform, 1, 1);
  DrawFrameAndLegend(platform, study, log_scale);
  CurvePass pass = PrepareCurvePass(study);
  const ObservedRange range = ObservedRangeOf(pass, study);
  const TimeAxis time = MakeTimeAxis(range.Tmax);
  DrawTimeAxis(platform, time, log_scale ? 169 : 172);

  const LinearAxis linear = MakeLinearAxis(range.Cmax);
  const LogAxis logarithmic = MakeLogAxis(range.Cmax, range.Cmin);
  const int intervals = log_scale ? logarithmic.Decades : linear.Intervals;
  DrawConcTicks(platform, log_scale ? 0 : 1, intervals);
  for (int i = 0; i <= intervals; ++i) {
    const std::string label = log_scale ? TickLabel(DecadeValue(logarithmic, i))
                                        : TickLabel(static_cast<float>(i) * linear.Step, 6);
    DrawConcLabel(platform, label, i, intervals);
  }

  // The value's pixel row, or NaN where the scale has no place for it.
  auto row_of = [&](float c) -> double {
    // NaN fails both comparisons in the drawing loops, so such a value is skipped without a test
    // of its own.
    if (std::isnan(c)) return NAN;
    // The height is cut to whole pixels: 37.5 under a top of 40 is 140.6, taken as 140, which
    // gives row 23.
    if (!log_scale) return kPlotBottom - std::floor(c * kPlotHeight / linear.Top);
    if (!(c > 0)) return NAN;  // no logarithm: left out
    return kPlotBottom - LogHeight(c, logarithmic);
  };
  for (int i = 1; i <= pass.Ws.PairCount; ++i) {
    const double x = pass.Ws.Times[i] * kPlotWidth / time.End + kPlotLeft;
    const double y = row_of(pass.Ws.Concentrations[i]);
    // A concentration of 0 on the normal scale lands on row 163, the axis itself, and gets no
    // circle. The upper limit leaves room for the radius of 2 below the frame line at row 1.
    if (y > 4 && y < kPlotBottom) PlotCircle(platform, x, y, 2);
  }
  const float t_last = pass.Ws.Times[pass.Ws.PairCount];
  // Starts at 1, so no dot is computed for time 0; the last step falls on the time of the last
  // pair.
  for (int j = 1; j <= kCurveSteps; ++j) {
    const float t = t_last * static_cast<float>(j) / kCurveSteps;
    const float c = CurveConcentration(pass, t, t_last / kCurveSteps);
    const double y = row_of(c);
    // Single dots need less room at the top than circles. A calculated 0 leaves no dot on either
    // scale: it is the axis row on the normal one and NaN on the logarithmic one.
    if (y > 2 && y < kPlotBottom) PlotPixel(platform, t * kPlotWidth / time.End + kPlotLeft, y);
  }
}

void PlotRecord(Platform& platform, OutputStudy& study, bool log_scale) {
  DrawRecordPlot(platform, study, log_scale);
  // Waits for a key, so it must come before the return to text mode, or the picture would be gone
  // before it was seen. The position matches the one given to StartPlot, where "PLOTTING" stands.
  EndPlot(platform, 1, 1);
  platform.Screen(0);
  platform.Color(kWhite, kLightBlue);
}

}  // namespace felk
