/*
 * Turns the sections of the report model into plot::Figure values; nothing is drawn here. The
 * concentration plots start from TimeConcentration, which sets titles, units and scale, and then
 * add series made by Points or Line. A function works on its arguments alone and keeps no state,
 * so the same section gives the same figure each time. Much of the remaining code picks the lower
 * end of a log axis and handles empty or missing data.
 */
#include "report/figures.h"

#include <cmath>
#include <vector>

namespace felk::report {
namespace {

plot::Figure TimeConcentration(const StudySection& study, bool log_scale) {
  plot::Figure f;
  f.x_title = "Time";
  f.x_unit = study.time_unit;
  f.y_title = "Concentration";
  f.y_unit = study.conc_unit;
  f.log_y = log_scale;
  return f;
}

// Markers without a line; callers switch the line on or change the fill on the result.
plot::Series Points(const Curve& c, plot::Marker marker, int colour) {
  plot::Series s;
  s.name = c.name;
  s.x = c.t;
  s.y = c.c;
  s.line = false;
  s.marker = marker;
  s.color = colour;
  return s;
}

plot::Series Line(const Curve& c, int colour) {
  plot::Series s = Points(c, plot::Marker::None, colour);
  s.line = true;
  return s;
}

}  // namespace

plot::Figure FitCurveFigure(const StudySection& study, const FitSection& fit, bool log_scale) {
  plot::Figure f = TimeConcentration(study, log_scale);
  // The model curve near 0 (after an oral dose or a lag time) would stretch the axis over
  // decades that hold no observation.
  double smallest = 0;
  // 0 stands for "none found yet", which works because values of 0 or below are passed over.
  for (double c : fit.observed.c) {
    if (c > 0 && (smallest == 0 || c < smallest)) smallest = c;
  }
  // One decade below the smallest positive observation: 0.35 gives a floor of 0.035. With no
  // positive observation the floor keeps its default.
  if (log_scale && smallest > 0) f.log_floor = smallest / 10;
  plot::Series curve = Line(fit.fitted, 1);
  curve.noted = false;
  f.series.push_back(curve);
  f.series.push_back(Points(fit.observed, plot::Marker::Circle, 0));
  return f;
}

plot::Figure ResidualFigure(const StudySection& study, const FitSection& fit, bool by_predicted) {
  plot::Figure f;
  f.x_title = by_predicted ? "Predicted concentration" : "Time";
  f.x_unit = by_predicted ? study.conc_unit : study.time_unit;
  f.x_from_zero = !by_predicted;
  f.y_title = "Weighted residual";
  f.y_unit = "weight " + fit.weight;
  // Residuals fall on both sides of 0, so the axis follows the data and a line marks 0.
  f.y_from_zero = false;
  f.zero_line = true;
  // Curve serves as a plain pair of x and y here: its t holds predicted concentrations when
  // by_predicted is set.
  Curve c{"", by_predicted ? fit.predicted : fit.observed.t, fit.weighted_residuals};
  f.series.push_back(Points(c, plot::Marker::Circle, 0));
  return f;
}

plot::Figure LambdaZFigure(const StudySection& study, const NcaSection& nca) {
  plot::Figure f = TimeConcentration(study, true);
  Curve used{"Used for λz", {}, {}}, other{"Not used", {}, {}};
  for (std::size_t i = 0; i < nca.observed.t.size(); ++i) {
    // A point past the end of nca.used counts as not used, so a shorter list is never read out of
    // range.
    Curve& to = i < nca.used.size() && nca.used[i] ? used : other;
    to.t.push_back(nca.observed.t[i]);
    to.c.push_back(nca.observed.c[i]);
  }
  if (nca.has_line) {
    Curve line{"λz regression", {}, {}};
    for (double t : {nca.line_from, nca.line_to}) {
      line.t.push_back(t);
      // The regression is linear in the logarithm, so exp brings it back to a concentration:
      // intercept 2, lambda_z 0.1 and time 10 give exp(1), about 2.72. On the log axis this is a
      // straight line, and its two ends are enough.
      line.c.push_back(std::exp(nca.intercept - nca.lambda_z * t));
    }
    plot::Series s = Line(line, 1);
    s.dashed = true;
    f.series.push_back(s);
  }
  if (!used.t.empty()) f.series.push_back(Points(used, plot::Marker::Circle, 0));
  plot::Series rest = Points(other, plot::Marker::Circle, 0);
  rest.filled = false;
  // A set without points adds no series, here as for the used points above.
  if (!other.t.empty()) f.series.push_back(rest);
  return f;
}

plot::Figure SpaghettiFigure(const StudySection& study, const GroupSection& group, bool log_scale) {
  plot::Figure f = TimeConcentration(study, log_scale);
  for (std::size_t k = 0; k < group.subjects.size(); ++k) {
    const plot::Style style = plot::DistinctStyle(k);
    plot::Series s = Points(group.subjects[k], style.marker, style.color);
    s.line = true;
    f.series.push_back(s);
  }
  // The legend names as many subjects as there are distinct styles. Of 30 subjects 24 are named,
  // and the other 6 are summed up in one entry that ends with legend_more.
  f.legend_limit = plot::kDistinctStyles;
  if (group.subjects.size() > plot::kDistinctStyles) {
    f.legend_more = ", drawn as from 1";
    f.note = "Colours and markers repeat from subject " +
             std::to_string(plot::kDistinctStyles + 1) + " on, as from subject 1.";
  }
  if (group.subjects.empty()) f.note = "The group has no subjects.";
  return f;
}

plot::Figure MeanFigure(const StudySection& study, const GroupSection& group) {
  plot::Figure f = TimeConcentration(study, false);
  plot::Series s = Points(group.mean, plot::Marker::Circle, 0);
  s.line = true;
  s.y_error = group.sd;
  f.series.push_back(s);
  // The bars' note is left out for a group of one subject, which has no spread to explain.
  if (group.subjects.size() > 1)
    f.note = "The group's mean record, ± 1 SD of its subjects' samples (bars end at 0).";
  return f;
}

plot::Figure RegimenFigure(const StudySection& study, const RegimenRecord& regimen, bool log_scale) {
  plot::Figure f = TimeConcentration(study, log_scale);
  // As for a fitted curve, the rise from 0 of the first dose would stretch the log axis: it
  // ends at the lowest value past the first peak (the troughs, the last decline).
  const std::vector<double>& c = regimen.curve.c;
  // Climbs while the next value is not lower, so a flat stretch does not end the rise. For 0,
  // 0.002, 6, 2, 7, 1.5 it stops at the 6, and the lowest value from there on is 1.5. An empty
  // curve enters neither loop.
  std::size_t past_peak = 0;
  while (past_peak + 1 < c.size() && !(c[past_peak + 1] < c[past_peak])) ++past_peak;
  double lowest = 0;
  for (std::size_t i = past_peak; i < c.size(); ++i) {
    if (c[i] > 0 && (lowest == 0 || c[i] < lowest)) lowest = c[i];
  }
  if (log_scale && lowest > 0) f.log_floor = lowest;
  // An empty curve gives 0, which leaves out both band lines below.
  const double end = regimen.curve.t.empty() ? 0 : regimen.curve.t.back();
  const std::optional<double> band[] = {regimen.cmax_ss, regimen.cmin_ss};
  for (std::size_t k = 0; k < 2; ++k) {
    if (!band[k] || end <= 0) continue;
    // A level is drawn as two points across the whole time range. Only the upper one carries the
    // name, and either may be missing without the other.
    Curve level{k == 0 ? "Steady state" : "", {0, end}, {*band[k], *band[k]}};
    plot::Series s = Line(level, 2);
    s.dashed = true;
    s.noted = false;
    f.series.push_back(s);
  }
  plot::Series curve = Line(regimen.curve, 0);
  curve.noted = false;  // 0 before an oral dose's absorption or its lag time
  f.series.push_back(curve);
  return f;
}

}  // namespace felk::report
