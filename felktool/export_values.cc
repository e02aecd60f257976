/*
 * Builds one ExportRecord from the results record and data record that the study currently holds.
 * MakeExportRecord first settles whether it has a finished fit, a moment record or a failure, then
 * appends fit statistics, model parameters, secondary parameters, moment values and the
 * non-compartmental analysis in that fixed order. Values that do not apply are appended too, empty
 * and with a reason, which keeps the list the same from record to record for the wide CSV. Set
 * ties each empty value to its reason.
 */
#include "felktool/export_values.h"

#include "felktool/fit_warnings.h"

#include <cmath>

#include "engine/models.h"
#include "pk/moment_values.h"
#include "pk/output_names.h"
#include "pk/parameter_sheet.h"
#include "pk/run_count.h"
#include "felktool/fit_warnings.h"
#include "felktool/record_region.h"
#include "felktool/trim.h"

namespace felk::tool {
namespace {

std::optional<double> Finite(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// A value, or none with its reason; a non-finite number is no value either.
void Set(ExportValue& v, bool present, double number, const std::string& why) {
  v.value = present ? Finite(number) : std::nullopt;
  // Goes by the stored value, not by present: a NaN that should have been there gets "not a finite
  // number", and the caller's reason is used only when no value was expected.
  v.reason = v.value ? "" : present ? "not a finite number" : why;
}

}  // namespace

NcaResult AnalyseData(const OutputStudy& study, const CtRecord& data, const NcaOptions& options) {
  std::vector<float> t, c;
  // The second bound keeps a stored count above kMaxPairs from reading past the arrays.
  for (int i = 0; i < data.PairCount && i < kMaxPairs; ++i) {
    t.push_back(data.Times[static_cast<std::size_t>(i)]);
    c.push_back(data.Concentrations[static_cast<std::size_t>(i)]);
  }
  return NonCompartmentalAnalysis({t, c, study.RouteCode(), data.Dose, data.InfusionTime}, options,
                                  NcaUnits{study.Units.TimeUnit, study.Units.ConcUnit, study.Units.DoseUnit});
}

ExportRecord MakeExportRecord(const OutputStudy& study, const std::string& usubjid,
                              const ExportSettings& settings) {
  const ResultsRecord& r = study.Record;
  const CtRecord& data = study.Data;
  ExportRecord e;
  const RecordRegion region = RegionOf(study.Layout, r.RecordNo);
  const bool result = r.HasResult();
  const bool moments = r.AlgorithmCode == kAlgorithmMoments;
  // False for moment records and for failed ones alike; the reasons below tell the two apart
  // through moments and result.
  const bool fit = result && !moments;
  const std::string no_result = "fit failed";
  e.record_no = r.RecordNo;
  e.data_no = r.DataNo;
  e.group = region.group;
  e.subject = region.subject;
  e.region = region.name;
  e.usubjid = usubjid;
  e.algorithm = r.AlgorithmCode == kAlgorithmFailed ? "failed" : PlainAlgorithmName(r.AlgorithmCode);
  // A failed fit keeps its weight and model, so the export shows what was tried; a moment record
  // leaves them unset.
  if (!moments) {
    e.weight = PlainWeightName(r.WeightCode);
    e.model = r.ModelNo;
    e.model_name = std::string(PlainModelName(r.ModelNo));
    e.compartments = r.CompartmentCount;
  }
  if (fit) {
    e.judged = true;
    e.warnings = FitWarnings(study.RouteCode(), r, data);
  } else if (moments && result) {
    e.judged = true;
    e.warnings = MomentWarnings(study.RouteCode(), data, Trim(study.Units.TimeUnit));
  }

  // Goodness of fit: a moment record keeps only r.
  const struct {
    const char* key;
    const char* code;
    const char* label;
    float value;
  } stats[] = {{"wss", "WSS", "Weighted sum of squares", r.Wss},
               {"r", "R", "Correlation r", r.CorrelationR},
               {"r_square", "RSQ", "R square", r.RSquare},
               {"goodness_of_fit", "GOF", "Goodness of fit", r.GoodnessOfFit},
               {"max_abs_error", "MAXAERR", "Largest absolute error", r.MaxAbsError},
               {"max_rel_error_pct", "MAXRERR", "Largest relative error %", r.MaxRelErrorPct},
               {"aic", "AIC", "AIC", r.Aic},
               {"precision", "PRECIS", "Convergent precision", r.ConvergentPrecision}};
  for (const auto& s : stats) {
    ExportValue v{.category = "FIT", .key = s.key, .code = s.code, .label = s.label,
                  .reason_column = "statistics_reason"};
    const bool shown = result && (!moments || std::string(s.key) == "r");
    // In a finished moment record wss gets "moment record"; in any record without a result it gets
    // "fit failed".
    Set(v, shown, s.value, result ? "moment record" : no_result);
    if (std::string(s.key) == "max_rel_error_pct") v.unit = "%";
    e.values.push_back(v);
  }
  {
    ExportValue v{.category = "FIT", .key = "runs", .code = "RUNS", .label = "Number of runs",
                  .reason_column = "statistics_reason"};
    // study is const here, so RunCount is given a copy; it is called only for a finished fit that
    // has data points.
    OutputStudy with_record = study;
    Set(v, fit && data.PairCount > 0, fit && data.PairCount > 0 ? RunCount(with_record) : 0,
        fit ? "no data" : moments ? "moment record" : no_result);
    e.values.push_back(v);
  }

  const ParameterSheet sheet = FillParameterSheet(study.Units, r, data, study.Ln2);
  const bool simplex = r.AlgorithmCode == kAlgorithmSimplex;
  for (int k = 1; k <= kMaxParams; ++k) {
    const std::string key = "p" + std::to_string(k);
    // Both the sheet and the record must count the parameter. If both say 2, p1 and p2 are filled
    // and the remaining keys up to kMaxParams are kept, empty, as "not in the model".
    const bool present = fit && k <= sheet.PrimaryCount && k <= r.ParamCount;
    ExportValue v{.category = "MODEL", .key = key, .code = "P" + std::to_string(k),
                  .label = present ? Trim(sheet.PrimaryLabel[k]) : "",
                  .unit = present ? Trim(sheet.PrimaryUnit[k]) : "", .labelled = true,
                  .with_se = true, .reason_column = key + "_reason"};
    // The record's arrays start at 0, the sheet's at 1.
    const float value = r.Params[static_cast<std::size_t>(k - 1)];
    const float se = r.StdErrors[static_cast<std::size_t>(k - 1)];
    Set(v, present, value, !fit ? (moments ? "moment record" : no_result) : "not in the model");
    // From here on the reason explains a missing standard error or CV, as the value itself is
    // present.
    if (v.value && simplex) {
      v.reason = "Simplex fit gives no standard errors";
    } else if (v.value) {
      v.se = Finite(se);
      // CV% = |SE / value| x 100
      if (value != 0) v.cv_pct = Finite(std::fabs(se / value) * 100);
      else v.reason = "parameter is 0";
    }
    e.values.push_back(v);
  }
  for (int k = 1; k <= kMaxSecondary; ++k) {
    const std::string key = "s" + std::to_string(k);
    const bool present = fit && k <= sheet.SecondaryCount;
    ExportValue v{.category = "SECONDARY", .key = key, .code = "S" + std::to_string(k),
                  .label = present ? Trim(sheet.SecondaryLabel[k]) : "",
                  .unit = present ? Trim(sheet.SecondaryUnit[k]) : "", .labelled = true,
                  .reason_column = key + "_reason"};
    // Nonlinear models get a reason of their own, ahead of the general "not in the model".
    const std::string why = !fit ? (moments ? "moment record" : no_result)
                                 : IsNonlinearModel(r.ModelNo) ? "no secondary parameters" : "not in the model";
    // The sheet can list a secondary parameter without being able to compute it; the label and
    // unit are then kept and only the number is missing.
    if (present && !sheet.SecondaryDefined[k]) Set(v, false, 0, "undefined for these parameters");
    else Set(v, present, sheet.SecondaryValue[k], why);
    e.values.push_back(v);
  }
  // Moment values are numbered from 1, so index 0 is a filler.
  static const char* const kMomentKeys[] = {"", "auc", "aumc", "s2", "mrt", "vrt", "k"};
  const MomentValues mv = ComputeMomentValues(r, data, MomentArea::Infinite);
  for (int k = 1; k <= kMomentValueCount; ++k) {
    // Prefix and key in capitals: "auc" becomes "MAUC". The cast to unsigned char is there because
    // toupper is undefined for negative values other than EOF.
    std::string code = std::string("M") + kMomentKeys[k];
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ExportValue v{.category = "MOMENTS", .key = std::string("moment_") + kMomentKeys[k],
                  .code = code, .label = Trim(MomentLabel(k)),
                  .unit = Trim(MomentUnit(study.Units, k)), .reason_column = "moments_reason",
                  .unit_column = true};
    // Tested before the general case, so that an undefined value of a finished moment record is
    // not reported as "fit failed".
    if (result && moments && !mv.Defined[k]) Set(v, false, 0, "undefined for these areas");
    else Set(v, result && moments, mv.Value[k], moments ? no_result : "fit record");
    e.values.push_back(v);
  }

  // The model-free analysis of the record's data, beside the stored spline moments.
  e.nca = AnalyseData(study, data, settings.nca);
  // These quantities bring their own value and reason, so they are copied without going through
  // Set.
  for (const NcaParameter& q : NcaParameters(e.nca)) {
    ExportValue v{.category = "NCA", .key = "nca_" + q.key, .code = q.code, .label = q.label,
                  .unit = q.quantity->unit, .value = q.quantity->value,
                  .reason = q.quantity->reason, .reason_column = "nca_reason",
                  .unit_column = true};
    e.values.push_back(v);
  }
  // Failed fits get their points as well; the observed values are of use without a prediction.
  if (settings.points && !moments) e.points = FitPoints(study);
  return e;
}

}  // namespace felk::tool
