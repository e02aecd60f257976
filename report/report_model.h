// Everything the study report shows, as plain values: the page and its plots are drawn from
// this alone, so the numbers are gathered in one place.
#pragma once

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace felk::report {

// A number, or the short reason why there is none ("Simplex fit gives no standard errors").
struct Value {
  std::optional<double> number;
  std::string reason;

  static Value Of(double v, const std::string& reason_if_not_finite = "not a finite number") {
    if (!std::isfinite(v)) return Missing(reason_if_not_finite);
    return {v, ""};
  }
  static Value Missing(std::string why) { return {std::nullopt, std::move(why)}; }
};

struct Curve {
  std::string name;  // legend text: a subject identifier, "Mean", "Fitted"
  std::vector<double> t, c;
};

struct GroupDesignRow {
  int group = 0, subjects = 0;
  double dose = 0, infusion_time = 0;
};

struct StudySection {
  std::string heading;  // "A pharmacokinetic study of ... in ..."
  std::vector<std::pair<std::string, std::string>> title_items;  // label, value
  std::string route;
  std::string time_unit, conc_unit, dose_unit;
  std::vector<GroupDesignRow> design;
  std::string date, version;
};

// One fitted model and weight of a group's mean data.
struct ModelRow {
  int record = 0;
  std::string model;  // the model's name
  int compartments = 0;
  std::string weight;  // "1", "1/C", "1/C/C"
  bool has_result = false;
  Value wss, aic, r, r_square, goodness_of_fit;
  Value runs;
};

// An F test between a simpler and a larger model of one weight.
struct FTestRow {
  std::string weight;
  int simpler = 0, larger = 0;  // compartment counts
  int df1 = 0, df2 = 0;
  Value f, p;
  std::string verdict;  // "the larger model fits better (P < 0.01)", ...
};

// A parameter or statistic with its unit; se and cv_pct only where the table has them.
struct ParamRow {
  std::string label, unit;
  Value value, se, cv_pct;
};

// n, mean, SD, CV%, geometric mean and CV%, median and range of one value over a group.
struct SummaryRow {
  std::string label, unit;
  int n = 0;
  Value mean, sd, cv_pct, geometric_mean, geometric_cv_pct, median, min, max;
};

struct GroupSection {
  int group = 0;
  double dose = 0;
  std::vector<Curve> subjects;  // observed curves with subject identifiers
  Curve mean;                   // the group's mean record
  std::vector<double> sd;       // beside mean.c, of the subjects' samples in each point
  std::vector<int> mean_n;      // subjects behind each mean value
  std::string mean_rule;        // how the import made the mean record; "" when not known
  std::vector<ModelRow> models;
  std::vector<FTestRow> f_tests;
  std::string suggestion;           // the model and weight the tests suggest, in words
  std::vector<SummaryRow> summary;  // subjects' parameters and NCA values
  std::string summary_note;         // which records the summary is made of
};

struct FitSection {
  Curve observed, fitted;         // fitted: the model curve on a fine time grid
  std::vector<double> predicted;  // C(cal) at the observation times
  std::vector<double> weighted_residuals;
  std::string weight;
  std::vector<ParamRow> statistics;  // Wss, AIC, r, R², goodness of fit, runs
  std::vector<ParamRow> primary;     // with SE and CV%
  std::vector<ParamRow> secondary;
  std::vector<std::string> warnings;
};

struct NcaSection {
  Curve observed;
  std::vector<bool> used;  // the points of the lambda-z regression
  bool has_line = false;
  double lambda_z = 0, intercept = 0;  // ln C = intercept - lambda_z t
  double line_from = 0, line_to = 0;
  std::vector<ParamRow> values;
  std::vector<std::string> flags;
};

struct RecordSection {
  int record = 0;
  int group = 0;            // the group of its data; 0 when not known
  std::string heading;      // "Record 12: subject 3 of group 1"
  std::string description;  // algorithm, model, weight
  std::string message;      // a record without result
  std::optional<FitSection> fit;
  std::vector<ParamRow> moments;       // a statistical-moment record: area to infinity
  std::vector<ParamRow> moments_last;  // and to the last observation
  std::vector<std::string> moment_warnings;  // intervals where the spline went below zero
  std::optional<NcaSection> nca;       // the first page of each data record
};

// A value of the regimen page for the first dosing interval and at steady state.
struct RegimenRow {
  std::string label, unit;
  Value first, steady;
};

// One fit record under the regimen.
struct RegimenRecord {
  int record = 0;
  std::string heading;   // "Record 12: subject 3 of group 1"
  std::string method;    // superposition, or the integration and whether it reached a steady state
  std::string message;   // why the record gives no regimen
  Curve curve;           // the multiple-dose curve
  std::optional<double> cmin_ss, cmax_ss;  // the steady-state band
  std::vector<RegimenRow> values;
};

struct RegimenSection {
  std::string title;  // "300 mg every 12 h, 10 doses"
  std::vector<RegimenRecord> records;
};

struct ReportModel {
  StudySection study;
  std::vector<GroupSection> groups;
  std::vector<RecordSection> records;
  std::set<int> shown_records;  // the records that get a page
  int records_left_out = 0;     // written records outside --records
  std::optional<RegimenSection> regimen;  // --regimen: the page of the dosing regimen
};

}  // namespace felk::report
