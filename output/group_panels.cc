// The panel pictures of a dosage group's mean-data fits: one panel per weight and number of
// compartments (linear models) or per weight and scale (nonlinear models), each with the
// observed points and the fitted curve, and the figure caption on the printer.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "screens/graphics_text.h"
#include "codes/study_codes.h"
#include "engine/model_catalog.h"
#include "output/menu_actions.h"
#include "pk/output_names.h"
#include "pk/peak_search.h"
#include "output/plot_canvas.h"
#include "pk/record_curve.h"
#include "output/screen_parts.h"
#include "screens/colours.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

constexpr const char* kCaption = "Concentration-Time Curves of";
constexpr const char* kCaptionEnd = " Different Compartments and Weights";
constexpr const char* kUpperCaption = "Upper Graphics ... Normal Scale";
constexpr const char* kLowerCaption = "Lower Graphics ... Logrithmic Scale";
// A third of the 639-pixel frame, one column of panels for each of the three weights.
constexpr double kPanelWidth = 213;
// The limit for curve columns, counted from the panel's left edge; it keeps the curve 13 pixels or
// more away from the next panel.
constexpr int kLastCurveColumn = 200;
constexpr float kPanelStartStep = 0.005f;  // first integration step of models 10-12

const char* ScaleName(bool log_scale) {
  return log_scale ? " 2.  Logrithmic Scale" : " 1.  Normal Scale ";
}

// A null line15 selects the layout with a single line; otherwise both lines are shown. The pause
// holds the text until the user continues, before the caller switches to graphics.
void ShowCaptionScreen(Platform& platform, const char* line14, const char* line15) {
  platform.Screen(0);
  platform.Color(kWhite, kLightBlue);
  platform.Cls();
  DrawScreenFrame(platform);
  platform.PrintAt(10, 24, kCaption);
  platform.PrintAt(12, 20, kCaptionEnd);
  if (line15) {
    platform.PrintAt(14, 21, line14);
    platform.PrintAt(15, 21, line15);
  } else {
    platform.PrintAt(14, 27, line14);
  }
  ContinuePause(platform);
}

// Rows are p pixels high and p may be fractional: with three rows of 66.33 the dividers lie at
// 66.33 and 132.67 before ToPixel turns them into pixel rows.
void DrawPanelGrid(Platform& platform, int rows, float p) {
  platform.Box(0, 0, 639, 199);
  for (int r = 1; r < rows; ++r) {
    const int y = ToPixel(r * static_cast<double>(p));
    platform.Line(0, y, 639, y);
  }
  platform.Line(213, 0, 213, 199);
  platform.Line(426, 0, 426, 199);
}

// The vertical range of one scale: the values are concentrations (normal) or their common
// logarithms; observations without a logarithm are left out.
struct PanelScale {
  bool Log = false;
  double Bottom = 0;
  double Top = 1;
  // The value on the scale, or NaN where it has no place.
  double Of(float c) const {
    if (std::isnan(c)) return NAN;
    if (!Log) return c;
    return c > 0 ? std::log10(c) : NAN;
  }
};

// Builds the range from the first record of the group alone, so that the panels of one scale share
// an axis and can be compared by eye.
PanelScale MakePanelScale(const OutputStudy& first, bool log_scale) {
  const CtRecord& data = first.Data;
  PanelScale scale;
  scale.Log = log_scale;
  const int n = std::clamp(data.PairCount, 0, kMaxPairs);
  if (!log_scale) {
    float cmax = 0;
    // With cmax as first argument, std::max keeps it when the concentration is NaN, so such a
    // value cannot spoil the range.
    for (int i = 0; i < n; ++i) cmax = std::max(cmax, data.Concentrations[i]);
    // An infusion curve can peak between two samples, so the fitted peak of the first record also
    // counts towards the top.
    if (IsLinearModelOfRoute(first.Record.ModelNo, kInfusion))
      cmax = std::max(cmax, FindCurvePeak(first.Record, data).Concentration);
    scale.Top = 1.2 * cmax;
  } else {
    double largest = -HUGE_VAL, smallest = HUGE_VAL;
    for (int i = 0; i < n; ++i) {
      const float c = data.Concentrations[i];
      // Written as a negated comparison so that NaN is skipped together with zero and negative
      // values.
      if (!(c > 0)) continue;
      largest = std::max(largest, std::log10(static_cast<double>(c)));
      smallest = std::min(smallest, std::log10(static_cast<double>(c)));
    }
    // Without a positive concentration both limits are still infinite; zero gives the range 0 to 1
    // instead.
    if (largest == -HUGE_VAL) largest = smallest = 0;
    // Whole decades enclose the data: concentrations from 0.61 to 8.0 give -1 to 1. Adding 1 to
    // the floor, rather than rounding up, leaves room above a maximum that is itself a power of
    // ten: 10 gives a top of 2.
    scale.Top = std::floor(largest) + 1;
    scale.Bottom = std::floor(smallest);
  }
  // A flat range of zeros would divide by nothing: such a panel shows its points at the bottom.
  if (!(scale.Top > scale.Bottom)) scale.Top = scale.Bottom + 1;
  return scale;
}

// The pixel rectangle of one panel: the offsets are its upper left corner on the screen, and the
// width is kPanelWidth.
struct Panel {
  double XOffset = 0;
  double YOffset = 0;
  double Rows = 66.33334;  // P, the panel's height in pixels
};

// Screen rows grow downwards, so Bottom maps to YOffset + Rows and Top to YOffset. With 99.5 rows,
// no offset and a scale from -1 to 1, the value 0 falls at 49.75. Nothing is clipped here; callers
// test the result.
double PanelY(const Panel& panel, const PanelScale& scale, double v) {
  return panel.Rows - (v - scale.Bottom) / (scale.Top - scale.Bottom) * panel.Rows + panel.YOffset;
}

// As span is 1.1 times the last observed time, the last point falls at 213 / 1.1, about 194 pixels
// into the panel.
void DrawObservedPoints(Platform& platform, const CtRecord& data, double span,
                        const PanelScale& scale, const Panel& panel) {
  const int n = std::clamp(data.PairCount, 0, kMaxPairs);
  for (int i = 0; i < n; ++i) {
    const double v = scale.Of(data.Concentrations[i]);
    if (std::isnan(v)) continue;
    const double x = data.Times[i] * kPanelWidth / span + panel.XOffset;
    const double y = PanelY(panel, scale, v);
    // The limit counts from the top of the screen, not of the panel, so it leaves out circles that
    // would touch the upper frame line.
    if (y > 3) PlotCircle(platform, x, y, 2);
  }
}

// Samples the fit at columns 1, 5 ... 197, which is 50 pixels, using one pass at rising times.
void DrawFittedCurve(Platform& platform, const OutputStudy& record_study, double span,
                     const PanelScale& scale, const Panel& panel) {
  CurvePass pass = PrepareCurvePass(record_study);
  for (int c = 1; c <= kLastCurveColumn; c += 4) {
    // The inverse of the x formula for the observed points, so both share one time axis: with a
    // span of 17.6, column 101 stands for time 8.35.
    const float t = static_cast<float>(c * span / kPanelWidth);
    const double v = scale.Of(CurveConcentration(pass, t, kPanelStartStep));
    if (std::isnan(v)) continue;
    const double y = PanelY(panel, scale, v);
    // A value under the scale's bottom would land in the panel below, so it is not drawn.
    if (y <= panel.YOffset + panel.Rows) PlotPixel(platform, c + panel.XOffset, y);
  }
}

// "Comp:" and "Weight:" at the text cells (row, col) of the graphics screen. Labels are put by
// exclusive or, so each place is labelled once only.
class PanelLabels {
 public:
  void Draw(Platform& platform, int row, int col, int compartments, int weight_code) {
    // The first fit to reach a place keeps its label; a second text put there by exclusive or
    // would garble or erase it.
    if (!drawn_.insert({row, col}).second) return;
    DrawAt(platform, row, col, "Comp:" + FreeNumber(static_cast<float>(compartments)));
    DrawAt(platform, row + 1, col, "Weight:" + WeightName(weight_code).substr(0, 5));
  }

 private:
  // Text cells count from 1 and are 8 pixels square: row 2, column 15 starts at x = 112, y = 8.
  static void DrawAt(Platform& platform, int row, int col, const std::string& text) {
    DrawGraphicsText(platform, kTextRight, (col - 1) * 8.0, 0, (row - 1) * 8.0, 0, text);
  }
  std::set<std::pair<int, int>> drawn_;
};

// The group's fit records with their data records, the first record first.
struct GroupFits {
  OutputStudy First;  // record (g - 1) x FitsPerGroup + 1 with its data
  std::vector<OutputStudy> WithResult;
  Status damage;  // the first damaged record met
};

// Works on copies of the study, so the caller's current record stays as it was, while each copy
// carries the settings its curve needs. A damaged results or data record is replaced by an empty
// one and reading goes on.
GroupFits ReadGroupFits(const OutputStudy& study, int group) {
  GroupFits fits;
  const int first_no = (group - 1) * study.FitsPerGroup + 1;
  for (int r = first_no; r < first_no + study.FitsPerGroup; ++r) {
    OutputStudy one = study;
    one.RecordNo = r;
    const RecordRead results = ReadResults(study, r, one.Record);
    NoteDamage(fits.damage, results);
    if (!results) one.Record = ResultsRecord();
    if (one.Record.DataNo < 1) {
      one.Data = CtRecord();
    } else if (const RecordRead data = ReadData(study, one.Record.DataNo, one.Data); !data) {
      NoteDamage(fits.damage, data);
      one.Data = CtRecord();
    }
    // Kept even without a result of its own, because the observed points, the time axis and the
    // scale are taken from it.
    if (r == first_no) fits.First = one;
    // The stored number must match the position as well, which leaves out slots that do not hold
    // this record.
    if (one.Record.RecordNo == r && one.Record.HasResult()) fits.WithResult.push_back(one);
  }
  return fits;
}

// Relies on times in ascending order, since the last one is taken as the largest. The result is
// always positive and finite, so callers may divide by it.
double TimeSpan(const CtRecord& data) {
  const int n = std::clamp(data.PairCount, 0, kMaxPairs);
  const double span = n >= 1 ? 1.1 * data.Times[n - 1] : 0;
  return span > 0 && std::isfinite(span) ? span : 1;  // a curve without time still gets an axis
}

void PrintFigureCaption(Platform& platform, const OutputStudy& first) {
  Printer& lp = platform.Lp();
  lp.Tab(2);
  lp.PrintLine("Fig." + FreeNumber(static_cast<float>(first.Data.DataNo)) + kCaption + kCaptionEnd);
}

}  // namespace

Status PlotGroupPanels(Platform& platform, OutputStudy& study, int group, bool log_scale) {
  ShowCaptionScreen(platform, ScaleName(log_scale), nullptr);
  const float p = study.PlotRowsPerModel;
  // Intravenous studies have fits of up to three compartments, other routes up to two.
  const int rows = study.RouteCode() == kIntravenous ? 3 : 2;
  StartPlot(platform, 2, 2);
  DrawPanelGrid(platform, rows, p);
  const GroupFits fits = ReadGroupFits(study, group);
  const double span = TimeSpan(fits.First.Data);
  const PanelScale scale = MakePanelScale(fits.First, log_scale);
  // The points go into every panel before any curve is drawn, so a panel whose fit failed still
  // shows its data.
  for (int r = 0; r < rows; ++r) {
    for (int w = 0; w <= 2; ++w) {
      DrawObservedPoints(platform, fits.First.Data, span, scale, {213.0 * w, p * r, p});
    }
  }
  PanelLabels labels;
  for (const OutputStudy& fit : fits.WithResult) {
    const int w = fit.Record.WeightCode;
    const int cc = fit.Record.CompartmentCount;
    const Panel panel{213.0 * w, (cc - 1) * static_cast<double>(p), p};
    DrawFittedCurve(platform, fit, span, scale, panel);
    // The row of the label follows the panel's top: for two compartments and p = 66.33, 66.33 / 8
    // gives 8, plus 2 is row 10. Weight code 1 gives column 41, which is x = 320, inside the
    // middle column of panels.
    labels.Draw(platform, static_cast<int>(std::floor((cc - 1) * p / 8)) + 2, 26 * w + 15, cc, w);
  }
  // Takes the same cell as StartPlot, because the word "PLOTTING" shown there during the drawing
  // is removed again.
  EndPlot(platform, 2, 2);
  PrintFigureCaption(platform, fits.First);
  platform.Lp().Tab(30);
  platform.Lp().PrintLine(ScaleName(log_scale));
  PrintFiveBlankLines(platform);
  platform.Screen(0);
  platform.Color(kWhite, kLightBlue);
  return fits.damage;
}

// Columns are weights as in the linear picture, but the two rows are scales: normal above,
// logarithmic below. Points are drawn along with each fit, so a weight without a result leaves
// both its panels empty.
Status PlotNonlinearTwoScale(Platform& platform, OutputStudy& study, int group) {
  ShowCaptionScreen(platform, kUpperCaption, kLowerCaption);
  const float p = study.PlotRowsPerModel;
  StartPlot(platform, 4, 15);
  DrawPanelGrid(platform, 2, p);
  const GroupFits fits = ReadGroupFits(study, group);
  const double span = TimeSpan(fits.First.Data);
  PanelLabels labels;
  for (const OutputStudy& fit : fits.WithResult) {
    const int w = fit.Record.WeightCode;
    for (int s = 0; s < 2; ++s) {
      const PanelScale scale = MakePanelScale(fits.First, s == 1);
      const Panel panel{213.0 * w, s * static_cast<double>(p), p};
      DrawObservedPoints(platform, fits.First.Data, span, scale, panel);
      DrawFittedCurve(platform, fit, span, scale, panel);
    }
    // One label in the upper row serves both scales of a weight, and the number of compartments is
    // fixed at 1.
    labels.Draw(platform, 2, 26 * w + 15, 1, w);
  }
  EndPlot(platform, 4, 15);
  PrintFigureCaption(platform, fits.First);
  Printer& lp = platform.Lp();
  lp.Tab(20);
  lp.PrintLine(kUpperCaption);
  lp.Tab(20);
  lp.PrintLine(kLowerCaption);
  PrintFiveBlankLines(platform);
  platform.Screen(0);
  platform.Color(kWhite, kLightBlue);
  return fits.damage;
}

}  // namespace felk
