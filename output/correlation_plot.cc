// The diagnostic plots of a fitted record: calculated against observed concentrations on
// logarithmic axes, and the weighted residuals against time and against the calculated
// concentration.
#include "output/correlation_plot.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "codes/study_codes.h"
#include "screens/graphics_text.h"
#include "output/menu_actions.h"
#include "output/plot_axes.h"
#include "output/plot_canvas.h"
#include "pk/record_curve.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

// The zero line and the half height fix the residual scale: the top is at 88 - 75 = 13 and the
// bottom at 88 + 75 = 163. DrawResidualAxis has the 163 and the tick spacing of 15 written out, so
// changing either constant means changing them too.
constexpr int kZeroLine = 88;
constexpr double kResidualHalfHeight = 75;

// One pass over the observations: C(i), Ccal(i) and the weighted residuals.
struct Diagnostics {
  int Count = 0;
  PointArray Times{}, Observed{}, Calculated{}, Weighted{};  // [1..Count]; NaN: undefined
};

// Evaluates the points in stored order on a single pass, which can carry state between calls. It
// runs to PairCount and not to ShownPoints, the limit of the comparison table, so a record with
// more points than the table shows is still plotted in full.
Diagnostics ComputeDiagnostics(const OutputStudy& study) {
  Diagnostics d;
  CurvePass pass = PrepareCurvePass(study);
  d.Count = pass.Ws.PairCount;
  for (int i = 1; i <= d.Count; ++i) {
    const float t = pass.Ws.Times[i];
    const float c = pass.Ws.Concentrations[i];
    d.Times[i] = t;
    d.Observed[i] = c;
    d.Calculated[i] = CurveConcentration(pass, t, (t - pass.Ws.Times[i - 1]) * 0.2f);
    d.Weighted[i] = WeightedResidual(study.Record.WeightCode, c, d.Calculated[i]);
  }
  return d;
}

std::string RecordText(const OutputStudy& study) {
  return "Fig." + NumberText(static_cast<float>(study.RecordNo));
}

void DrawBoxAndZeroLine(Platform& platform) {
  platform.Box(kPlotLeft, kPlotTop, kPlotRight, kPlotBottom);
  platform.Line(kPlotLeft, kZeroLine, kPlotRight, kZeroLine);
}

// Gives the share of the axis below v, 0 at Bottom and 1 at Top: on an axis from 0.1 to 100, v = 1
// lies at 1/3. The value must be positive, which the caller's filter ensures.
double LogPosition(float v, const LogAxis& axis) {
  return (std::log(v) - std::log(axis.Bottom)) / (std::log(axis.Top) - std::log(axis.Bottom));
}

// Observed values run across and calculated ones upwards, each on its own logarithmic axis, so
// equal values need not fall on the diagonal of the box.
void PlotCorrelation(Platform& platform, const OutputStudy& study, const Diagnostics& d) {
  StartPlot(platform, 1, 1);
  DrawGraphicsText(platform, kTextCentredAcross, 40, 600, 189, 196,
                   RecordText(study) + "   Correlation of C (cal) against C (obs) of " +
                       study.TitleValue(1).substr(0, 10));
  platform.Box(kPlotLeft, kPlotTop, kPlotRight, kPlotBottom);
  // Only points with both logarithms take part.
  auto usable = [&](int i) { return d.Calculated[i] > 0 && d.Observed[i] > 0; };
  float xmax = 0, xmin = 1E5f, ymax = 0, ymin = 1E5f;
  bool any = false;
  for (int i = 1; i <= d.Count; ++i) {
    // A NaN fails the comparison with 0 as well, so undefined calculated values are left out here
    // together with zero and negative ones.
    if (!usable(i)) continue;
    any = true;
    xmax = std::max(xmax, d.Observed[i]);
    xmin = std::min(xmin, d.Observed[i]);
    ymax = std::max(ymax, d.Calculated[i]);
    ymin = std::min(ymin, d.Calculated[i]);
  }
  // Without a usable point there is no range to build an axis from, and the plot keeps only its
  // title and box.
  if (any) {
    const LogAxis x_axis = MakeLogAxis(xmax, xmin);
    const LogAxis y_axis = MakeLogAxis(ymax, ymin);
    for (int k = 0; k <= x_axis.Decades; ++k) {
      const double x = static_cast<double>(k) / x_axis.Decades * kPlotWidth + kPlotLeft;
      platform.Line(ToPixel(x), kPlotBottom, ToPixel(x), kPlotBottom + 4);
      const std::string label = TickLabel(DecadeValue(x_axis, k));
      const double shift = label.size() < 5 ? 0 : 8;  // long labels start a cell further left
      // The start moves left by four pixels per character, plus the shift for long labels: two
      // characters move it by 8, five by 20 + 8 = 28.
      DrawGraphicsText(platform, kTextRight, x - shift - 4.0 * static_cast<double>(label.size()), 0,
                       169, 0, label);
    }
    for (int k = 0; k <= y_axis.Decades; ++k) {
      // Pixel rows count downwards, so higher decades are subtracted from the bottom edge.
      const int y = ToPixel(kPlotBottom - static_cast<double>(k) / y_axis.Decades * kPlotHeight);
      platform.Line(kPlotLeft, y, kPlotLeft - 5, y);
      const std::string label = TickLabel(DecadeValue(y_axis, k));
      DrawGraphicsText(platform, kTextRight, 48 - 4.0 * static_cast<double>(label.size()), 0,
                       159 - 150.0 * k / y_axis.Decades, 0, label);
    }
    for (int i = 1; i <= d.Count; ++i) {
      // The same filter as in the range search: a point left out there has no logarithm and so no
      // place on the axes.
      if (!usable(i)) continue;
      PlotCircle(platform, LogPosition(d.Observed[i], x_axis) * kPlotWidth + kPlotLeft,
                 kPlotBottom - LogPosition(d.Calculated[i], y_axis) * kPlotHeight, 2);
    }
  }
}

// The residual axis with its eleven ticks, labels above and below the zero line (the lower
// half without a minus sign) and the "SCALE :" text.
void DrawResidualAxis(Platform& platform, const ResidualAxis& axis) {
  // The ticks run from 163 up to 13 in steps of 15, and the sixth, i = 5, falls on the zero line
  // at 88.
  for (int i = 0; i <= 10; ++i) platform.Line(kPlotLeft, 163 - 15 * i, kPlotLeft - 5, 163 - 15 * i);
  for (int k = 0; k <= 5; ++k) {
    // The labels divide Top into five equal parts: a Top of 10 gives 0, 2, 4, 6, 8 and 10. They
    // count residuals already multiplied by Scale, which is why the scale is written on the plot.
    const std::string label = TickLabel(static_cast<float>(k * axis.Top) / 5, 6);
    const double x = 48 - 4.0 * static_cast<double>(label.size());
    DrawGraphicsText(platform, kTextRight, x, 0, kZeroLine - 4 - 15 * k, 0, label);
    // The 0 label is skipped here because both halves would put it in the same place.
    if (k >= 1) DrawGraphicsText(platform, kTextRight, x, 0, kZeroLine - 4 + 15 * k, 0, label);
  }
  const std::string scale = NumberText(axis.Scale);
  // The right limit grows by eight pixels with each character of the number, so a longer scale
  // gets a wider field.
  DrawGraphicsText(platform, kTextCentredAcross, 360, 8.0 * static_cast<double>(scale.size()) + 424,
                   24, 32, "SCALE :" + scale);
}

// A scaled residual equal to Top lands on row 13, and one of -Top on row 163. With Scale 10 and
// Top 5, a residual of 0.2 becomes 2 and is drawn at 88 - 2 * 75 / 5 = 58.
double ResidualY(float wr, const ResidualAxis& axis) {
  return kZeroLine - static_cast<double>(wr) * axis.Scale * kResidualHalfHeight / axis.Top;
}

void PlotResidualsAgainstTime(Platform& platform, const OutputStudy& study, const Diagnostics& d,
                              const ResidualAxis& axis) {
  StartPlot(platform, 1, 1);
  DrawGraphicsText(platform, kTextCentredAcross, 100, 600, 189, 196,
                   RecordText(study) + "    Weighted Residual of " +
                       study.TitleValue(1).substr(0, 12) + " against the Time");
  DrawGraphicsText(platform, kTextCentredAcross, 280, 380, 181, 188,
                   "Time (" + study.Units.TimeUnit.substr(0, 3) + ")");
  DrawGraphicsText(platform, kTextCentredAcross, 1, 32, 40, 48, "W.S");
  DrawBoxAndZeroLine(platform);
  float tmax = 0;
  for (int i = 1; i <= d.Count; ++i) tmax = std::max(tmax, d.Times[i]);
  const TimeAxis time = MakeTimeAxis(tmax);
  for (int j = 0; j <= time.Intervals; ++j) {
    // Ticks and points use the same factor, kPlotWidth / time.End, so a point at a tick's time
    // sits exactly above that tick.
    const double x = j * time.Step * kPlotWidth / time.End + kPlotLeft;
    platform.Line(ToPixel(x), kPlotBottom, ToPixel(x), kPlotBottom + 4);
    const std::string label = TickLabel(static_cast<float>(j) * time.Step, 4);
    DrawGraphicsText(platform, kTextRight, x - 4.0 * static_cast<double>(label.size()), 0, 169, 0,
                     label);
  }
  DrawResidualAxis(platform, axis);
  for (int i = 1; i <= d.Count; ++i) {
    // An undefined residual has no height on the plot, so its point is dropped; its time has still
    // counted towards the length of the axis.
    if (std::isnan(d.Weighted[i])) continue;
    PlotCircle(platform, d.Times[i] * kPlotWidth / time.End + kPlotLeft,
               ResidualY(d.Weighted[i], axis), 2);
  }
}

void PlotResidualsAgainstCalculated(Platform& platform, const OutputStudy& study,
                                    const Diagnostics& d, const ResidualAxis& axis) {
  StartPlot(platform, 1, 1);
  DrawGraphicsText(platform, kTextCentredAcross, 100, 616, 189, 196,
                   RecordText(study) + "    Weighted Residual of " +
                       study.TitleValue(1).substr(0, 10) + " against Calculated C");
  DrawGraphicsText(platform, kTextCentredAcross, 280, 380, 181, 188, "Calculated C");
  DrawGraphicsText(platform, kTextCentredAcross, 1, 32, 40, 48, "W.S");
  DrawBoxAndZeroLine(platform);
  float ccmax = 0;
  for (int i = 1; i <= d.Count; ++i) {
    // A NaN never compares greater, so undefined values do not disturb the maximum, which stays 0
    // when no calculated value is positive.
    if (d.Calculated[i] > ccmax) ccmax = d.Calculated[i];
  }
  const LinearAxis conc = MakeLinearAxis(ccmax);
  for (int j = 0; j <= conc.Intervals; ++j) {
    const double x = j * conc.Step * kPlotWidth / conc.Top + kPlotLeft;
    platform.Line(ToPixel(x), kPlotBottom, ToPixel(x), kPlotBottom + 4);
    const std::string label = TickLabel(static_cast<float>(j) * conc.Step, 5);
    DrawGraphicsText(platform, kTextRight, x - 4.0 * static_cast<double>(label.size()), 0, 169, 0,
                     label);
  }
  DrawResidualAxis(platform, axis);
  for (int i = 1; i <= d.Count; ++i) {
    if (std::isnan(d.Weighted[i]) || std::isnan(d.Calculated[i])) continue;
    PlotCircle(platform, d.Calculated[i] * kPlotWidth / conc.Top + kPlotLeft,
               ResidualY(d.Weighted[i], axis), 2);
  }
}

}  // namespace

float WeightedResidual(int weight_code, float observed, float calculated) {
  // The factor is the square root of the weight: 1/sqrt(C) for weight 1/C and 1/C for weight 1/C
  // squared. Observed 4 against calculated 3 gives 1 unweighted, 0.5 with the first and 0.25 with
  // the second. Other codes keep the plain difference, which stays defined at an observed 0.
  float factor = 1;
  if (weight_code == kWeightInverseC) factor = 1 / std::sqrt(observed);
  if (weight_code == kWeightInverseCSquared) factor = 1 / observed;
  const float wr = (observed - calculated) * factor;
  return std::isfinite(wr) ? wr : NAN;  // 1/C at an observed 0: the point has no residual
}

void DrawDiagnosticPlot(Platform& platform, const OutputStudy& study, DiagnosticPlot plot) {
  const Diagnostics d = ComputeDiagnostics(study);
  // The correlation plot shows no residuals, so it returns before their scale is worked out.
  if (plot == DiagnosticPlot::Correlation) {
    PlotCorrelation(platform, study, d);
    return;
  }
  // Both residual plots share one residual scale.
  float rmax = 0;
  // The largest residual of either sign sets the scale, since the axis is symmetrical about zero.
  // Undefined residuals fail the comparison and have no influence.
  for (int i = 1; i <= d.Count; ++i) {
    if (std::fabs(d.Weighted[i]) > rmax) rmax = std::fabs(d.Weighted[i]);
  }
  // Each residual plot is drawn by a separate call that computes this axis again, and the two
  // agree because they start from the same record.
  const ResidualAxis axis = MakeResidualAxis(rmax);
  if (plot == DiagnosticPlot::ResidualsByTime) {
    PlotResidualsAgainstTime(platform, study, d, axis);
  } else {
    PlotResidualsAgainstCalculated(platform, study, d, axis);
  }
}

// The drawing functions open their plot with StartPlot, but it is closed here, before the next one
// starts. Code that calls DrawDiagnosticPlot directly therefore has to end the plot itself.
void PlotDiagnostics(Platform& platform, OutputStudy& study) {
  for (DiagnosticPlot plot : {DiagnosticPlot::Correlation, DiagnosticPlot::ResidualsByTime,
                              DiagnosticPlot::ResidualsByCalculated}) {
    DrawDiagnosticPlot(platform, study, plot);
    EndPlot(platform, 1, 1);
  }
}

}  // namespace felk
