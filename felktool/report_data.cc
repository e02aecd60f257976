// The one place where the report's numbers come from: the output program's parameter sheets,
// curves, run test, moments and F test, and felktool's non-compartmental analysis.
#include "felktool/report_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "engine/f_distribution.h"
#include "engine/models.h"
#include "felktool/export_values.h"
#include "felktool/fit_warnings.h"
#include "felktool/mean_rules.h"
#include "felktool/nca.h"
#include "felktool/open_study.h"
#include "felktool/record_region.h"
#include "felktool/regimen_data.h"
#include "felktool/subject_ids.h"
#include "felktool/summary_table.h"
#include "felktool/trim.h"
#include "pk/moment_values.h"
#include "pk/output_names.h"
#include "pk/output_study.h"
#include "pk/parameter_sheet.h"
#include "pk/record_curve.h"
#include "pk/run_count.h"
#include "platform/clock.h"

#ifndef FELK_VERSION
// Fallback for builds that do not define the version themselves; the text is printed with the
// study section.
#define FELK_VERSION "1.0"
#endif

namespace felk::tool {

using report::Curve;
using report::ParamRow;
using report::Value;

namespace {

// These are equal intervals, so a curve has 201 points with both ends counted.
constexpr int kCurveSteps = 200;        // points of a fitted curve
// A P of exactly 0.05 counts as significant, both in the verdict of Compare and in the choice of
// KeptCompartments; the two must agree.
constexpr double kSignificance = 0.05;  // F tests

Value Num(double v) { return Value::Of(v); }
Value Reason(const std::string& why) { return Value::Missing(why); }

// The empty first word lets the count serve as the index; other counts come out as digits.
std::string Compartments(int c) {
  static const char* const kWords[] = {"", "one", "two", "three"};
  return c >= 1 && c <= 3 ? kWords[c] : std::to_string(c);
}

// The subject's own identifier where the study keeps one, else its number in the group.
std::string SubjectName(const SubjectIds& ids, const CtRecord& data, int subject) {
  const std::string id = ids.IdOf(data);
  return id.empty() ? "Subject " + std::to_string(subject) : id;
}

// Four significant digits for running text: 123.456 becomes 123.5.
std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

// Copies the samples in record order. The second bound keeps a PairCount above kMaxPairs from
// reading past the arrays.
Curve CurveOf(const CtRecord& data, const std::string& name) {
  Curve c;
  c.name = name;
  for (int i = 0; i < data.PairCount && i < kMaxPairs; ++i) {
    c.t.push_back(data.Times[static_cast<std::size_t>(i)]);
    c.c.push_back(data.Concentrations[static_cast<std::size_t>(i)]);
  }
  return c;
}

NcaResult NcaOf(const OutputStudy& study, const CtRecord& data) {
  return AnalyseData(study, data, NcaOptions{});
}

// The data record of subject j (1-based) of group g.
int SubjectDataNo(const OutputStudy& study, int g, int j) {
  // The data records start with one mean record per group, followed by the subjects group by
  // group. With 2 groups of 6 and 5 subjects, subject 3 of group 2 is record 2 + 6 + 3 = 11.
  // GroupOfData does the reverse.
  int before = 0;
  for (int k = 1; k < g; ++k) before += study.SubjectCount(k);
  return study.GroupCount() + before + j;
}

report::StudySection StudyOf(const OutputStudy& study) {
  report::StudySection s;
  // Title values keep the blank that ended them on the data-entry screen.
  const std::string drug = Trim(study.TitleValue(1)), subjects = Trim(study.TitleValue(2));
  s.heading = "A pharmacokinetic study of " + drug + (subjects.empty() ? "" : " in " + subjects);
  for (int k = 1; k <= kTitleItemCount; ++k)
    s.title_items.emplace_back(study.TitleLabel(k), study.TitleValue(k));
  s.route = OutputRouteName(study.RouteCode());
  s.time_unit = study.Units.TimeUnit;
  s.conc_unit = study.Units.ConcUnit;
  s.dose_unit = study.Units.DoseUnit;
  for (int g = 1; g <= study.GroupCount(); ++g) {
    const GroupDesign& d = study.Title.GroupTable[static_cast<std::size_t>(g - 1)];
    s.design.push_back({g, d.SubjectCount, d.Dose, d.InfusionTime});
  }
  // getenv returns null when the variable is not set, and a null pointer must not reach a string,
  // hence the empty text.
  const char* fixed = std::getenv("FELK_CLOCK");
  const ClockReading now = ReadClock(fixed ? fixed : "");
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d", now.year, now.month, now.day,
                now.hour, now.minute);
  s.date = date;
  s.version = FELK_VERSION;
  return s;
}

// The group's mean record with the SD of the subjects' samples that went into each of its
// points: as the import assigned them where the study keeps that, else at equal times.
void MeanCurve(const CtRecord& mean_data, const std::vector<CtRecord>& subjects,
               const MeanRules& rules, report::GroupSection& group) {
  // The plotted mean is the stored record, not an average taken here; the subjects' samples only
  // supply the SD and the count of each point.
  group.mean = CurveOf(mean_data, "Mean ± SD");
  const std::size_t points = group.mean.t.size();
  std::vector<std::vector<double>> at(points);
  for (const CtRecord& data : subjects) {
    // Slots are indexed by sample and name the mean point each sample went into, so they need an
    // entry for each pair read below.
    const std::optional<std::vector<int>> slots = rules.SlotsOf(data);
    for (int i = 0; i < data.PairCount && i < kMaxPairs; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      int slot = -1;
      if (slots) {
        slot = (*slots)[k];
      } else {
        for (std::size_t p = 0; p < points; ++p) {
          // The curve's time is narrowed to float before the exact comparison. If the mean record
          // holds the same time twice, the later point gets the sample.
          if (static_cast<float>(group.mean.t[p]) == data.Times[k]) slot = static_cast<int>(p);
        }
      }
      // A sample that belongs to no mean point stays at -1 and is left out of the SD.
      if (slot >= 0 && static_cast<std::size_t>(slot) < points)
        at[static_cast<std::size_t>(slot)].push_back(data.Concentrations[k]);
    }
  }
  for (const std::vector<double>& values : at) {
    const double n = static_cast<double>(values.size());
    double sum = 0, squares = 0;
    for (double v : values) sum += v;
    for (double v : values) squares += (v - sum / n) * (v - sum / n);
    // Sample SD with n - 1: the values 2, 4 and 6 have the squares sum 8 and give sqrt(8 / 2) = 2.
    // One value or none gives 0, and mean_n tells these apart. Both lists stay parallel to the
    // mean's points.
    group.sd.push_back(values.size() > 1 ? std::sqrt(squares / (n - 1)) : 0);
    group.mean_n.push_back(static_cast<int>(values.size()));
  }
  group.mean_rule = rules.RuleOf(mean_data);
}

// The NCA values as table rows: each with its unit, or the reason why it has no value.
std::vector<ParamRow> NcaRows(const NcaResult& nca) {
  std::vector<ParamRow> rows;
  for (const NcaParameter& q : NcaParameters(nca)) {
    // The two empty fields are the standard error and the CV%, which belong to fitted parameters
    // only.
    rows.push_back({q.label,
                    q.quantity->unit,
                    q.quantity->value ? Num(*q.quantity->value) : Reason(q.quantity->reason),
                    {},
                    {}});
  }
  return rows;
}

// (C - C(cal)) x f with f = 1, 1/sqrt(C) or 1/C for the weights 1, 1/C and 1/C^2; NaN where
// f has no value (an observed 0 under the weights 1/C and 1/C^2).
double WeightedResidual(int weight_code, double observed, double calculated) {
  // For an observed 4 and a calculated 3 the residual is 1 x 0.5 = 0.5 under code 1 and 1 x 0.25 =
  // 0.25 under code 2. Any other code leaves the difference unweighted.
  const double f = weight_code == 1 ? 1 / std::sqrt(observed) : weight_code == 2 ? 1 / observed : 1;
  const double wr = (observed - calculated) * f;
  // An observed 0 makes f infinite; the resulting infinity is turned into NaN so that callers have
  // one mark for no value.
  return std::isfinite(wr) ? wr : NAN;
}

report::NcaSection NcaSectionOf(const OutputStudy& study, const CtRecord& data) {
  report::NcaSection s;
  s.observed = CurveOf(data, "Observed");
  const NcaResult nca = NcaOf(study, data);
  s.values = NcaRows(nca);
  s.flags = nca.flags;
  // Parallel to the observed points; true marks a point that the regression used.
  s.used.assign(s.observed.t.size(), false);
  // The table and the flags are kept without a regression; only the line and the marked points
  // need both a window and a value.
  if (!nca.window.found || !nca.lambda_z.value) {
    s.flags.push_back("no λz: " + nca.lambda_z.reason);
    return s;
  }
  for (std::size_t i = 0; i < s.observed.t.size(); ++i) {
    for (double t : nca.window.times) {
      // The window gives its points as times, not as indices, so they are found again by equality
      // at float precision.
      if (static_cast<float>(t) == static_cast<float>(s.observed.t[i])) s.used[i] = true;
    }
  }
  s.has_line = true;
  s.lambda_z = *nca.lambda_z.value;
  s.intercept = nca.window.intercept;
  s.line_from = nca.window.first_time;
  s.line_to = nca.window.last_time;
  return s;
}

// Why a fit should not be taken as it stands, in the engine's words (JudgeFit): parameters the
// data do not determine, or a simpler model that fits the same data better.
std::vector<std::string> Warnings(const OutputStudy& study, const ResultsRecord& r,
                                  const CtRecord& data) {
  std::vector<std::string> warnings;
  // With 4 points and 4 parameters no residual degree of freedom is left, so this is reported
  // whatever FitWarnings finds.
  if (data.PairCount <= r.ParamCount)
    warnings.push_back("not identifiable: as many parameters as points");
  for (const std::string& reason : FitWarnings(study.RouteCode(), r, data)) {
    // The prefix is chosen from the wording of the reason: one that starts with "Wss " is about a
    // simpler model, and one that mentions the study's route stands without a prefix. Rewording
    // those messages in FitWarnings means changing these tests too.
    const bool simpler = reason.rfind("Wss ", 0) == 0;
    const bool route = reason.find("; the study's route is ") != std::string::npos;
    warnings.push_back((route ? "" : simpler ? "worse than a simpler model: " : "not identifiable: ") + reason);
  }
  return warnings;
}

// Statistics, parameters and warnings of a fit record.
report::FitSection FitSectionOf(OutputStudy& study) {
  // Works on the study's current record and data, which the caller must have set to the same
  // record. Both references point into study, so neither member may be replaced while this runs.
  const ResultsRecord& r = study.Record;
  const CtRecord& data = study.Data;
  report::FitSection s;
  s.weight = PlainWeightName(r.WeightCode);
  s.observed = CurveOf(data, "Observed");
  // The last observed time ends the curve. With no samples, or an end at 0, the loop below adds no
  // points and the fitted curve stays empty.
  const double t_end = s.observed.t.empty() ? 0 : s.observed.t.back();
  CurvePass grid = PrepareCurvePass(study);
  s.fitted.name = "Fitted";
  for (int j = 0; j <= kCurveSteps && t_end > 0; ++j) {
    const double t = t_end * j / kCurveSteps;
    s.fitted.t.push_back(t);
    // The last argument is the distance between grid points: for a curve of 24 time units, 24 /
    // 200 = 0.12.
    s.fitted.c.push_back(
        CurveConcentration(grid, static_cast<float>(t), static_cast<float>(t_end / kCurveSteps)));
  }
  // The observed points get a freshly prepared pass, so nothing that the sweep over the grid may
  // have left in the first one can enter the predicted values.
  CurvePass at_points = PrepareCurvePass(study);
  double before = 0;
  for (std::size_t i = 0; i < s.observed.t.size(); ++i) {
    const float t = static_cast<float>(s.observed.t[i]);
    // The last argument is a fifth of the distance from the previous sample, counted from 0 for
    // the first: for samples at 2 and 4 it is 0.4 at both.
    const float cal = CurveConcentration(at_points, t, static_cast<float>((t - before) * 0.2));
    before = t;
    s.predicted.push_back(cal);
    // A point without a finite prediction still gets an entry, NaN, so that predictions and
    // residuals keep the index of the observed point.
    s.weighted_residuals.push_back(
        std::isfinite(cal) ? WeightedResidual(r.WeightCode, s.observed.c[i], cal) : NAN);
  }
  s.statistics = {{"Weighted sum of squares", "", Num(r.Wss), {}, {}},
                  {"AIC", "", Num(r.Aic), {}, {}},
                  {"r", "", Num(r.CorrelationR), {}, {}},
                  {"R²", "", Num(r.RSquare), {}, {}},
                  {"Goodness of fit", "", Num(r.GoodnessOfFit), {}, {}},
                  {"Largest |C(obs) - C(cal)|", study.Units.ConcUnit, Num(r.MaxAbsError), {}, {}},
                  {"Largest relative error", "%", Num(r.MaxRelErrorPct), {}, {}},
                  {"Run test (sign changes)",
                   "",
                   data.PairCount > 0 ? Num(RunCount(study)) : Reason("no data"),
                   {},
                   {}}};

  const ParameterSheet sheet = FillParameterSheet(study.Units, r, data, study.Ln2);
  const bool simplex = r.AlgorithmCode == kAlgorithmSimplex;
  // The sheet counts from 1 and the record's arrays from 0, hence k beside k - 1. The second bound
  // leaves out labels for which the record holds no parameter.
  for (int k = 1; k <= sheet.PrimaryCount && k <= r.ParamCount; ++k) {
    const double value = r.Params[static_cast<std::size_t>(k - 1)];
    const double se = r.StdErrors[static_cast<std::size_t>(k - 1)];
    ParamRow row{Trim(sheet.PrimaryLabel[k]), Trim(sheet.PrimaryUnit[k]), Num(value), {}, {}};
    if (simplex) {
      row.se = row.cv_pct = Reason("Simplex fit gives no standard errors");
    } else {
      row.se = Num(se);
      // CV% is the standard error relative to the value: 0.05 on 0.5 gives 10. fabs keeps it
      // positive for a negative parameter, and a value of 0 would divide by zero.
      row.cv_pct = value != 0 ? Num(std::fabs(se / value) * 100) : Reason("parameter is 0");
    }
    s.primary.push_back(row);
  }
  for (int k = 1; k <= sheet.SecondaryCount; ++k) {
    s.secondary.push_back({Trim(sheet.SecondaryLabel[k]),
                           Trim(sheet.SecondaryUnit[k]),
                           sheet.SecondaryDefined[k] ? Num(sheet.SecondaryValue[k])
                                                     : Reason("undefined for these parameters"),
                           {},
                           {}});
  }
  s.warnings = Warnings(study, r, data);
  return s;
}

// The Wss of a group's mean-data fits by compartment count c = 1..3 and weight code w = 0..2
// (0: no fit), and their residual degrees of freedom by compartment count.
struct MeanFits {
  // Row 0 is unused so that the compartment count is the index. Zero marks an absent fit, which is
  // what Has tests. The degrees of freedom need no weight index, because weighting changes neither
  // the points nor the parameters.
  std::array<std::array<double, 3>, 4> wss{};
  std::array<int, 4> df{};

  // Records outside the table are ignored, so a caller may enter any result. 10 points and 4
  // parameters leave 6 degrees of freedom.
  void Enter(const ResultsRecord& r, int points) {
    const int c = r.CompartmentCount, w = r.WeightCode;
    if (c < 1 || c > 3 || w < 0 || w > 2) return;
    wss[static_cast<std::size_t>(c)][static_cast<std::size_t>(w)] = r.Wss;
    df[static_cast<std::size_t>(c)] = points - r.ParamCount;
  }
  bool Has(int c, int w) const {
    return wss[static_cast<std::size_t>(c)][static_cast<std::size_t>(w)] != 0;
  }
  double Wss(int c, int w) const {
    return wss[static_cast<std::size_t>(c)][static_cast<std::size_t>(w)];
  }
};

// The F test of the simpler model c1 against the larger c2 for weight w.
report::FTestRow Compare(const MeanFits& t, int w, int c1, int c2) {
  // Suppose 10 points, 2 parameters with Wss 12 against 4 parameters with Wss 3. Then df1 = 8 - 6
  // = 2 and df2 = 6, d = 3 / 6 = 0.5 and F = (9 / 2) / 0.5 = 9. P is about 0.016, so the larger
  // model is reported as better with P<0.05.
  report::FTestRow row;
  row.weight = PlainWeightName(w);
  row.simpler = c1;
  row.larger = c2;
  row.df1 = t.df[static_cast<std::size_t>(c1)] - t.df[static_cast<std::size_t>(c2)];
  row.df2 = t.df[static_cast<std::size_t>(c2)];
  // F divides by both numbers. A row without a test still carries its reason, and its missing P
  // makes KeptCompartments give up on this weight.
  if (row.df1 <= 0 || row.df2 <= 0) {
    row.f = row.p = Reason("no degrees of freedom");
    row.verdict = "no test";
    return row;
  }
  const double d = t.Wss(c2, w) / row.df2;
  if (d == 0) {
    row.f = row.p = Reason("the larger model leaves no residual");
    row.verdict = "no test";
    return row;
  }
  const double f = (t.Wss(c1, w) - t.Wss(c2, w)) / row.df1 / d;
  row.f = Num(f);
  const double p = FUpperTailProbability(static_cast<float>(f), row.df1, row.df2);
  row.p = Num(p);
  // The weakest label is also the fallback, so it is right only while kSignificance is 0.05;
  // raising that constant means adding a label here.
  const char* level = p <= 0.001 ? "P<0.001" : p <= 0.01 ? "P<0.01" : "P<0.05";
  row.verdict = p <= kSignificance
                    ? "the " + Compartments(c2) + "-compartment model fits significantly better (" +
                          level + ")"
                    : "no significant improvement (P>0.05): keep " + Compartments(c1);
  return row;
}

// Rows hold the weight's name rather than its code, so the code is translated for the comparison.
// The result is null when that pair was not tested, and it points into tests.
const report::FTestRow* FindTest(const std::vector<report::FTestRow>& tests, int w, int c1,
                                 int c2) {
  for (const auto& t : tests) {
    if (t.weight == PlainWeightName(w) && t.simpler == c1 && t.larger == c2) return &t;
  }
  return nullptr;
}

// The compartments the F tests keep for weight w, as the simplified system chooses: a larger
// model only where it fits significantly better than the one below it; 0 when a test that
// decides is missing or has no degrees of freedom.
int KeptCompartments(const std::vector<report::FTestRow>& tests, int w, int models_per_weight) {
  // The models are climbed one step at a time, and the test of 1 against 3 is not consulted. P =
  // 0.01 for 1 against 2 and P = 0.2 for 2 against 3 keeps two compartments; P = 0.3 in the first
  // test keeps one, whatever the second says.
  if (models_per_weight == 1) return 1;
  const report::FTestRow* one_two = FindTest(tests, w, 1, 2);
  if (!one_two || !one_two->p.number) return 0;
  if (*one_two->p.number > kSignificance) return 1;
  if (models_per_weight == 2) return 2;
  const report::FTestRow* two_three = FindTest(tests, w, 2, 3);
  if (!two_three || !two_three->p.number) return 0;
  return *two_three->p.number > kSignificance ? 2 : 3;
}

// The model and weight the F tests suggest: per weight the compartments they keep, and of the
// weights the fit with the lowest AIC (for the nonlinear models, one per weight, the AIC alone).
std::string Suggestion(const OutputStudy& study, const std::vector<report::FTestRow>& tests,
                       const std::vector<ResultsRecord>& fits) {
  // A group has one series of models for each of the three weights: 9 fits mean 3 models per
  // weight, 3 fits mean one.
  const int models_per_weight = study.FitsPerGroup / 3;
  int best = 0;
  for (int w = 0; w <= 2; ++w) {
    const int c = KeptCompartments(tests, w, models_per_weight);
    // Relies on the fits being stored weight by weight with rising compartments: weight code 1
    // with 3 models and 2 compartments kept is 1 x 3 + 2 = 5, at index 4.
    const int k = w * models_per_weight + c;  // the fit's place among the group's records
    // A count of 0 must be caught first, since k would then name the last fit of the weight
    // before.
    if (c == 0 || k > static_cast<int>(fits.size()) || !fits[k - 1].HasResult()) continue;
    // The comparison is strict, so on equal AIC the lower weight code stays.
    if (best == 0 || fits[k - 1].Aic < fits[best - 1].Aic) best = k;
  }
  if (best == 0) return "No model can be suggested: the fits or their F tests are missing.";
  const ResultsRecord& r = fits[best - 1];
  std::string text = "Suggested: the " + Compartments(r.CompartmentCount) + "-compartment model (" +
                     std::string(PlainModelName(r.ModelNo)) + ") with weight " +
                     PlainWeightName(r.WeightCode) + ", record " + std::to_string(r.RecordNo) +
                     ". ";
  if (models_per_weight == 1)
    return text + "Of the three weights its AIC (" + Number(r.Aic) + ") is the lowest.";
  text += "For this weight the F tests keep the " + Compartments(r.CompartmentCount) +
          "-compartment model";
  text += r.CompartmentCount > 1 ? " because it fits significantly better than the simpler one"
                                 : " because more compartments bring no significant improvement";
  return text + "; of the weights so chosen its AIC (" + Number(r.Aic) + ") is the lowest.";
}

// The values of a group's subjects, gathered one subject at a time, by row in the order
// they first appear ("NCA Cmax", "MODEL A", "SECONDARY V (c)", "MOMENTS MRT").
struct Summary {
  // The map sorts by name, so the order of first appearance is kept apart in labels. Add enters a
  // row in both at once, and Rows depends on that.
  std::vector<std::pair<std::string, std::string>> labels;  // row, unit
  std::map<std::string, std::vector<double>> values;
  int fits = 0, moments = 0;

  // A value that is not finite still creates its row but is not stored, so a parameter undefined
  // for each subject appears with n = 0 and reasons instead of vanishing. The unit is the one
  // given first.
  void Add(const std::string& row, const std::string& unit, double v) {
    auto [it, is_new] = values.try_emplace(row);
    if (is_new) labels.emplace_back(row, unit);
    if (std::isfinite(v)) it->second.push_back(v);
  }
  std::vector<report::SummaryRow> Rows() const {
    std::vector<report::SummaryRow> rows;
    for (const auto& [row, unit] : labels) {
      const SummaryStats st = Describe(values.at(row));
      // Turns a statistic that could not be computed into the reason shown in its cell.
      auto v = [](const std::optional<double>& x, const char* why) {
        return x ? Num(*x) : Reason(why);
      };
      rows.push_back({row, unit, st.n, v(st.mean, "no values"), v(st.sd, "fewer than 2 values"),
                      v(st.cv_pct, "no SD or a mean of 0"),
                      v(st.geometric_mean, "values of 0 or below"),
                      v(st.geometric_cv_pct, "values of 0 or below, or one value"),
                      v(st.median, "no values"), v(st.min, "no values"), v(st.max, "no values")});
    }
    return rows;
  }
};

// One subject's NCA, and the parameters of its fit and moment records where they hold results.
void AddSubject(const OutputStudy& study, int data_no, const CtRecord& data, Summary& summary) {
  const NcaResult nca = NcaOf(study, data);  // NcaParameters points into it
  for (const NcaParameter& q : NcaParameters(nca)) {
    summary.Add("NCA " + q.label, q.quantity->unit, q.quantity->value.value_or(NAN));
  }
  const int k = data_no - study.GroupCount();  // the subject's place in the study
  ResultsRecord r;
  // Subject fits lie one after another from FirstSubjectRecord. If that is 19 and the subject is
  // the 9th of the study, its fit is record 18 + 9 = 27.
  const int fit_no = study.FirstSubjectRecord - 1 + k;
  // The stored number must match the place asked for, else the record was never written there.
  // Moment records are kept out because their contents are not fit parameters.
  if (ReadResults(study, fit_no, r) && r.RecordNo == fit_no && r.HasResult() &&
      r.AlgorithmCode != kAlgorithmMoments) {
    ++summary.fits;
    const ParameterSheet sheet = FillParameterSheet(study.Units, r, data, study.Ln2);
    for (int p = 1; p <= sheet.PrimaryCount && p <= r.ParamCount; ++p) {
      // The model number is part of the row's name, so parameters of subjects fitted with
      // different models are not averaged together.
      summary.Add("MODEL " + std::to_string(r.ModelNo) + " " + Trim(sheet.PrimaryLabel[p]),
                  Trim(sheet.PrimaryUnit[p]), r.Params[static_cast<std::size_t>(p - 1)]);
    }
    for (int p = 1; p <= sheet.SecondaryCount; ++p) {
      summary.Add("SECONDARY " + Trim(sheet.SecondaryLabel[p]), Trim(sheet.SecondaryUnit[p]),
                  sheet.SecondaryDefined[p] ? sheet.SecondaryValue[p] : NAN);
    }
  }
  // The moment records follow the subject fits in the same order: with 11 subjects, fit record 27
  // has its moments in record 38.
  const int moment_no = fit_no + study.SubjectTotal();
  if (ReadResults(study, moment_no, r) && r.RecordNo == moment_no && r.HasResult() &&
      r.AlgorithmCode == kAlgorithmMoments) {
    ++summary.moments;
    const MomentValues mv = ComputeMomentValues(r, data, MomentArea::Infinite);
    for (int m = 1; m <= kMomentValueCount; ++m) {
      summary.Add("MOMENTS " + Trim(MomentLabel(m)), Trim(MomentUnit(study.Units, m)),
                  mv.Defined[m] ? mv.Value[m] : NAN);
    }
  }
}

// Gathers the subjects first, since the SD of the mean curve needs their samples, then the
// mean-data fits, their F tests and the suggestion drawn from both. It overwrites study.Record and
// study.Data on the way, so the caller must set them again before using them.
report::GroupSection GroupOf(OutputStudy& study, const SubjectIds& ids, const MeanRules& rules,
                             int g) {
  report::GroupSection group;
  group.group = g;
  group.dose = study.Title.GroupTable[static_cast<std::size_t>(g - 1)].Dose;
  Summary summary;
  std::vector<CtRecord> subject_data;
  for (int j = 1; j <= study.SubjectCount(g); ++j) {
    CtRecord data;
    const int data_no = SubjectDataNo(study, g, j);
    // A subject whose data cannot be read is skipped, so positions in group.subjects may fall
    // behind j; the name is made from j and stays right.
    if (!ReadData(study, data_no, data)) continue;
    group.subjects.push_back(CurveOf(data, SubjectName(ids, data, j)));
    subject_data.push_back(data);
    AddSubject(study, data_no, data, summary);
  }
  CtRecord group_mean;
  if (ReadData(study, g, group_mean)) MeanCurve(group_mean, subject_data, rules, group);
  if (group.subjects.empty()) group.mean.name = "Mean data";  // no subjects: the group's own

  // Model selection from the group's mean-data fits.
  CtRecord mean_data;
  ReadData(study, g, mean_data);
  MeanFits tables;
  std::vector<ResultsRecord> fits;
  for (int k = 1; k <= study.FitsPerGroup; ++k) {
    ResultsRecord r;
    // Each group owns a block of FitsPerGroup records: with 9 per group, fit 4 of group 2 is
    // record 13.
    const int no = (g - 1) * study.FitsPerGroup + k;
    if (!ReadResults(study, no, r) || r.RecordNo != no) r = ResultsRecord{};
    // An absent fit goes in as an empty record, because Suggestion finds fits by position and a
    // gap would shift the later ones.
    fits.push_back(r);
    if (r.RecordNo != no) continue;
    report::ModelRow row;
    row.record = no;
    row.model = std::string(PlainModelName(r.ModelNo));
    row.compartments = r.CompartmentCount;
    row.weight = PlainWeightName(r.WeightCode);
    row.has_result = r.HasResult();
    if (row.has_result) {
      tables.Enter(r, mean_data.PairCount);
      // RunCount takes its record and data from the study, so both must be in place before the
      // call below.
      study.Record = r;
      study.Data = mean_data;
      row.wss = Num(r.Wss);
      row.aic = Num(r.Aic);
      row.r = Num(r.CorrelationR);
      row.r_square = Num(r.RSquare);
      row.goodness_of_fit = Num(r.GoodnessOfFit);
      row.runs = Num(RunCount(study));
    }
    group.models.push_back(row);
  }
  // Nonlinear models get no F tests, and the suggestion for them rests on the AIC alone.
  const bool nonlinear = !fits.empty() && IsNonlinearModel(fits[0].ModelNo);
  for (int w = 0; w <= 2 && !nonlinear; ++w) {
    const bool has1 = tables.Has(1, w), has2 = tables.Has(2, w), has3 = tables.Has(3, w);
    if (has1 && has2) group.f_tests.push_back(Compare(tables, w, 1, 2));
    // Three-compartment fits are compared only for route code 0; other routes have at most the
    // test of 1 against 2.
    if (study.RouteCode() == 0 && has1 && has2 && has3)
      group.f_tests.push_back(Compare(tables, w, 1, 3));
    if (study.RouteCode() == 0 && has2 && has3) group.f_tests.push_back(Compare(tables, w, 2, 3));
  }
  group.suggestion = Suggestion(study, group.f_tests, fits);
  group.summary = summary.Rows();
  group.summary_note = "Over the group's " + std::to_string(group.subjects.size()) +
                       " subject(s): the NCA of every subject's data and, where they have been "
                       "computed, the parameters of the subject fits (" +
                       std::to_string(summary.fits) + ") and moments (" +
                       std::to_string(summary.moments) + ").";

  return group;
}

// Names the source of a record's data by the record's place in the study's layout; a record
// outside the planned regions is named by its data number and marked as computed by the user.
std::string HeadingOf(const OutputStudy& study, const SubjectIds& ids, const ResultsRecord& r,
                      const CtRecord& data) {
  const RecordRegion region = RegionOf(study.Layout, r.RecordNo);
  std::string what;
  // The regions are told apart by their text, so these names must stay the same as those RegionOf
  // gives.
  if (region.name == "mean-data fit" || region.name == "mean-data moments") {
    what = "mean data of group " + std::to_string(region.group);
  } else if (region.subject > 0) {
    const std::string id = ids.IdOf(data);
    what = "subject " + (id.empty() ? std::to_string(region.subject) : id) + ", group " +
           std::to_string(region.group);
  } else if (r.DataNo >= 1) {
    what = study.IsSubjectData(r.DataNo)
               ? "subject no. " + std::to_string(r.DataNo - study.GroupCount())
               : "mean data of group " + std::to_string(r.DataNo);
    what += ", computed by the user";
  } else {
    what = "computed by the user";
  }
  return "Record " + std::to_string(r.RecordNo) + ": " + what;
}

// Numbers up to the group count are the groups' own mean records. Beyond them each group's
// subjects are counted off: with groups of 6 and 5, data record 11 is subject 9 of the study, 9 -
// 6 = 3 fits within 5, and the answer is group 2. 0 means no group.
int GroupOfData(const OutputStudy& study, int data_no) {
  if (data_no >= 1 && data_no <= study.GroupCount()) return data_no;
  int k = data_no - study.GroupCount();
  for (int g = 1; g <= study.GroupCount(); ++g) {
    if (k >= 1 && k <= study.SubjectCount(g)) return g;
    k -= study.SubjectCount(g);
  }
  return 0;
}

// Fills two tables from the study's current record and data, one for the areas to infinity and one
// for the areas to the last time, with rows in the same order.
void MomentRows(const OutputStudy& study, report::RecordSection& page) {
  for (MomentArea area : {MomentArea::Infinite, MomentArea::LastTime}) {
    const MomentValues mv = ComputeMomentValues(study.Record, study.Data, area);
    auto& rows = area == MomentArea::Infinite ? page.moments : page.moments_last;
    for (int k = 1; k <= kMomentValueCount; ++k) {
      rows.push_back({Trim(MomentLabel(k)),
                      Trim(MomentUnit(study.Units, k)),
                      mv.Defined[k] ? Num(mv.Value[k]) : Reason("undefined for these areas"),
                      {},
                      {}});
    }
  }
}

}  // namespace

bool ParseRecordRange(const std::string& text, RecordRange& range) {
  int a = 0, b = 0;
  char dash = 0, extra = 0;
  // The last %c catches trailing text: 3-7 converts 3 items and 3-7x converts 4. A lone number
  // converts 1, and 5- converts 2 and is refused.
  const int n = std::sscanf(text.c_str(), "%d%c%d%c", &a, &dash, &b, &extra);
  // %d also accepts blanks and signs, so the character check is needed to refuse " 5" and "+5".
  // The range is left untouched when the text is refused.
  if (n == 1 && a >= 1 && text.find_first_not_of("0123456789") == std::string::npos) {
    range = {a, a};
    return true;
  }
  if (n != 3 || dash != '-' || a < 1 || b < a ||
      text.find_first_not_of("0123456789-") != std::string::npos)
    return false;
  range = {a, b};
  return true;
}

// Fills the model in an order the streaming page depends on: study and groups, then the list of
// shown records, then the record sections. With a callback the sections are handed over in batches
// and removed again; without one they stay in model.records for the caller.
Status GatherReport(const std::string& base, const RecordRange& range, report::ReportModel& model,
                    const RecordPages& pages, const RegimenRequest* regimen) {
  OutputStudy study;
  if (Status s = OpenComputedStudy(base, study); !s) return s;
  model = report::ReportModel{};
  model.study = StudyOf(study);
  SubjectIds ids;
  ids.Load(base);
  MeanRules rules;
  rules.Load(base);
  for (int g = 1; g <= study.GroupCount(); ++g) model.groups.push_back(GroupOf(study, ids, rules, g));

  // Which records get a page, before any page is made.
  ResultsFile results;
  if (Status s = results.OpenForReading(study.ResultsFileName); !s) return s;
  std::vector<ResultsRecord> shown;
  // Only the numbers and records are collected here. Copies are kept, so the file can be closed
  // before the sections are made, and shown_records is complete at the first callback.
  for (long n = 1; n <= results.RecordCount(); ++n) {
    ResultsRecord r;
    if (!results.Read(static_cast<int>(n), r) || r.RecordNo != n) continue;  // never written
    if (!range.Contains(r.RecordNo)) {
      // Counts written records outside the range only; places never written were skipped above.
      ++model.records_left_out;
      continue;
    }
    shown.push_back(r);
    model.shown_records.insert(r.RecordNo);
  }
  results.Close();

  // The section is created before the loop but its records are added along with the pages, so it
  // is complete only after the last batch.
  if (regimen) model.regimen = report::RegimenSection{RegimenTitle(*regimen, study.Units), {}};
  // Limits how many sections are held at once when there is a callback: 40 records are handed over
  // as 16, 16 and 8.
  constexpr std::size_t kPagesAtOnce = 16;
  std::set<int> nca_shown;
  for (const ResultsRecord& r : shown) {
    report::RecordSection page;
    page.record = r.RecordNo;
    page.group = GroupOfData(study, r.DataNo);
    CtRecord data;
    // Without readable data the record is reset to an empty one, so the tests of PairCount below
    // see no samples.
    if (r.DataNo < 1 || !ReadData(study, r.DataNo, data)) data = CtRecord{};
    page.heading = HeadingOf(study, ids, r, data);
    // FitSectionOf, MomentRows and RegimenRecordOf work on the study's current record, and GroupOf
    // has left other data there, so the three members are set for each record before any of them
    // is called.
    study.RecordNo = r.RecordNo;
    study.Record = r;
    study.Data = data;
    if (!r.HasResult()) {
      page.message = "No data or computation fail in record no.: " + std::to_string(r.RecordNo);
    } else if (r.AlgorithmCode == kAlgorithmMoments) {
      page.description = "Statistical moments of the data";
      MomentRows(study, page);
      page.moment_warnings = MomentWarnings(study.RouteCode(), data, Trim(study.Units.TimeUnit));
    } else {
      page.description = PlainAlgorithmName(r.AlgorithmCode) + " fit of the " +
                         std::string(PlainModelName(r.ModelNo)) + ", weight " + PlainWeightName(r.WeightCode);
      page.fit = FitSectionOf(study);
      if (regimen) model.regimen->records.push_back(RegimenRecordOf(study, page.heading, *regimen));
    }
    // Several records can be computed from the same data; the first one shown carries the NCA and
    // later ones go without. The insertion comes last in the condition, so only data with samples
    // are marked as done.
    if (r.DataNo >= 1 && data.PairCount > 0 && nca_shown.insert(r.DataNo).second)
      page.nca = NcaSectionOf(study, data);
    model.records.push_back(std::move(page));
    if (pages && model.records.size() == kPagesAtOnce) {
      // The list is cleared right after the call, so a callback must copy what it wants to keep.
      pages(model.records);
      model.records.clear();
    }
  }
  // Hands over the rest. When the count is a multiple of 16 nothing is left, and the callback is
  // not called with an empty list.
  if (pages && !model.records.empty()) {
    pages(model.records);
    model.records.clear();
  }
  return Status::Ok();
}

}  // namespace felk::tool
