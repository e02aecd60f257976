#include "felktool/export_results.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "felktool/fit_warnings.h"
#include "felktool/nca.h"
#include "felktool/record_region.h"
#include "felktool/trim.h"
#include "pk/moment_values.h"
#include "pk/output_names.h"
#include "pk/output_study.h"
#include "pk/parameter_sheet.h"
#include "pk/run_count.h"

namespace felk::tool {
namespace {

// A cell: a number, a text, or the reason why there is no number.
struct Cell {
  std::optional<double> number;
  std::string text;
  bool is_reason = false;
  bool is_json = false;  // text is a JSON value as it stands

  static Cell Number(double v, const std::string& reason_if_not_finite = "not a finite number") {
    if (!std::isfinite(v)) return Reason(reason_if_not_finite);
    return {v, "", false};
  }
  static Cell Text(std::string t) { return {std::nullopt, std::move(t), false}; }
  static Cell Reason(std::string r) { return {std::nullopt, std::move(r), true}; }
  static Cell Json(std::string j) { return {std::nullopt, std::move(j), false, true}; }
  static Cell From(const NcaValue& v) { return v.value ? Number(*v.value) : Reason(v.reason); }
};

using Row = std::vector<std::pair<std::string, Cell>>;

std::string FormatNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", v);
  return buf;
}

std::string JsonString(const std::string& s);

std::string JsonArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + JsonString(items[i]);
  return out + "]";
}

// One record's cells, in the same order for every record so that the CSV columns line up.
Row RecordRow(const OutputStudy& study, const ResultsRecord& r, const CtRecord& data) {
  Row row;
  auto add = [&row](std::string name, Cell cell) { row.emplace_back(std::move(name), cell); };
  const RecordRegion region = RegionOf(study.Layout, r.RecordNo);
  const bool result = r.HasResult();
  const bool moments = r.AlgorithmCode == kAlgorithmMoments;
  const std::string no_result = "fit failed";
  add("record", Cell::Number(r.RecordNo));
  add("region", Cell::Text(region.name));
  add("group", region.group ? Cell::Number(region.group) : Cell::Reason("user record"));
  add("subject", region.subject ? Cell::Number(region.subject) : Cell::Reason("mean data"));
  add("data_no", Cell::Number(r.DataNo));
  add("algorithm", Cell::Text(r.AlgorithmCode == kAlgorithmFailed ? "failed"
                                                                   : Trim(AlgorithmName(r.AlgorithmCode))));
  add("weight", moments ? Cell::Reason("moment record") : Cell::Text(Trim(WeightName(r.WeightCode))));
  add("model", moments ? Cell::Reason("moment record") : Cell::Number(r.ModelNo));
  add("model_name", moments ? Cell::Reason("moment record") : Cell::Text(Trim(ModelName(r.ModelNo))));
  add("compartments", moments ? Cell::Reason("moment record") : Cell::Number(r.CompartmentCount));
  const struct {
    const char* name;
    float value;
  } stats[] = {{"wss", r.Wss},
               {"r", r.CorrelationR},
               {"r_square", r.RSquare},
               {"goodness_of_fit", r.GoodnessOfFit},
               {"max_abs_error", r.MaxAbsError},
               {"max_rel_error_pct", r.MaxRelErrorPct},
               {"aic", r.Aic},
               {"precision", r.ConvergentPrecision}};
  for (const auto& s : stats) {
    const bool shown = result && (!moments || std::string(s.name) == "r");
    add(s.name, shown ? Cell::Number(s.value) : Cell::Reason(result ? "moment record" : no_result));
  }

  const bool fit = result && !moments;
  OutputStudy with_record = study;
  with_record.Record = r;
  with_record.Data = data;
  add("runs", fit && data.PairCount > 0 ? Cell::Number(RunCount(with_record))
                                        : Cell::Reason(fit ? "no data" : moments ? "moment record" : no_result));

  ParameterSheet sheet = FillParameterSheet(study.Units, r, data, study.Ln2);
  for (int k = 1; k <= kMaxParams; ++k) {
    const std::string p = "p" + std::to_string(k);
    const bool present = fit && k <= sheet.PrimaryCount && k <= r.ParamCount;
    const std::string why = !fit ? (moments ? "moment record" : no_result) : "not in the model";
    add(p + "_label", present ? Cell::Text(Trim(sheet.PrimaryLabel[k])) : Cell::Reason(why));
    add(p + "_unit", present ? Cell::Text(Trim(sheet.PrimaryUnit[k])) : Cell::Reason(why));
    const float value = r.Params[static_cast<std::size_t>(k - 1)];
    const float se = r.StdErrors[static_cast<std::size_t>(k - 1)];
    add(p, present ? Cell::Number(value) : Cell::Reason(why));
    const bool simplex = r.AlgorithmCode == kAlgorithmSimplex;
    add(p + "_se", !present ? Cell::Reason(why)
                            : simplex ? Cell::Reason("Simplex fit gives no standard errors")
                                      : Cell::Number(se));
    add(p + "_cv_pct", !present ? Cell::Reason(why)
                       : simplex ? Cell::Reason("Simplex fit gives no standard errors")
                       : value == 0 ? Cell::Reason("parameter is 0")
                                    : Cell::Number(std::fabs(se / value) * 100));
  }
  for (int k = 1; k <= kMaxSecondary; ++k) {
    const std::string s = "s" + std::to_string(k);
    const bool present = fit && k <= sheet.SecondaryCount;
    const std::string why = !fit ? (moments ? "moment record" : no_result)
                                 : r.ModelNo >= 10 ? "no secondary parameters" : "not in the model";
    add(s + "_label", present ? Cell::Text(Trim(sheet.SecondaryLabel[k])) : Cell::Reason(why));
    add(s + "_unit", present ? Cell::Text(Trim(sheet.SecondaryUnit[k])) : Cell::Reason(why));
    add(s, !present ? Cell::Reason(why)
                    : sheet.SecondaryDefined[k] ? Cell::Number(sheet.SecondaryValue[k])
                                                : Cell::Reason("undefined for these parameters"));
  }
  static const char* const kMomentNames[] = {"", "auc", "aumc", "s2", "mrt", "vrt", "k"};
  const MomentValues mv = ComputeMomentValues(r, data, MomentArea::Infinite);
  for (int k = 1; k <= kMomentValueCount; ++k) {
    const std::string m = std::string("moment_") + kMomentNames[k];
    add(m, !(result && moments) ? Cell::Reason(moments ? no_result : "fit record")
           : mv.Defined[k] ? Cell::Number(mv.Value[k])
                           : Cell::Reason("undefined for these areas"));
  }

  // The model-free analysis of the record's data, beside the stored spline moments.
  std::vector<float> t, c;
  for (int i = 0; i < data.PairCount && i < kMaxPairs; ++i) {
    t.push_back(data.Times[static_cast<std::size_t>(i)]);
    c.push_back(data.Concentrations[static_cast<std::size_t>(i)]);
  }
  const NcaResult nca = NonCompartmentalAnalysis(t, c, study.RouteCode(), data.Dose, data.InfusionTime);
  add("nca_auc_last", Cell::From(nca.auc_last));
  add("nca_lambda_z", Cell::From(nca.lambda_z));
  add("nca_lambda_z_points", nca.lambda_z.value ? Cell::Number(nca.lambda_z_points) : Cell::Reason(nca.lambda_z.reason));
  add("nca_adjusted_r2", nca.lambda_z.value ? Cell::Number(nca.adjusted_r2) : Cell::Reason(nca.lambda_z.reason));
  add("nca_half_life", Cell::From(nca.half_life));
  add("nca_auc_inf", Cell::From(nca.auc_inf));
  add("nca_pct_extrapolated", Cell::From(nca.percent_extrapolated));
  add("nca_aumc_inf", Cell::From(nca.aumc_inf));
  add("nca_mrt", Cell::From(nca.mrt));
  add("nca_clearance", Cell::From(nca.clearance));
  add("nca_volume_z", Cell::From(nca.volume_z));
  add("warnings", fit ? Cell::Json(JsonArray(FitWarnings(study.RouteCode(), r, data)))
                      : Cell::Reason(moments ? "moment record" : no_result));
  return row;
}

std::string CsvField(const Cell& cell) {
  std::string text = cell.number ? FormatNumber(*cell.number) : cell.text;
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char ch : text) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return quoted + "\"";
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (static_cast<unsigned char>(ch) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", ch);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string JsonValue(const Cell& cell) {
  if (cell.is_json) return cell.text;
  if (cell.number) return FormatNumber(*cell.number);
  if (cell.is_reason) return "{\"reason\": " + JsonString(cell.text) + "}";
  return JsonString(cell.text);
}

void WriteJsonStudy(const OutputStudy& study, std::ostream& out) {
  out << "  \"title\": {";
  for (int k = 1; k <= kTitleItemCount; ++k) {
    out << (k > 1 ? ", " : "") << JsonString(study.TitleLabel(k)) << ": "
        << JsonString(study.TitleValue(k));
  }
  out << "},\n  \"route\": " << study.RouteCode() << ",\n  \"route_name\": "
      << JsonString(Trim(study.Title.RouteName)) << ",\n  \"groups\": [";
  for (int g = 1; g <= study.GroupCount(); ++g) {
    const GroupDesign& d = study.Title.GroupTable[static_cast<std::size_t>(g - 1)];
    out << (g > 1 ? ", " : "") << "{\"group\": " << g << ", \"subjects\": " << d.SubjectCount
        << ", \"dose\": " << FormatNumber(d.Dose)
        << ", \"infusion_time\": " << FormatNumber(d.InfusionTime) << "}";
  }
  out << "],\n";
}

}  // namespace

Status ExportResults(const std::string& base, ExportFormat format, std::ostream& out) {
  OutputStudy study;
  SetStudyFileNames(study, base, false);
  if (Status s = CheckStudyFiles(study); !s) return s;
  if (Status s = ReadOutputTitle(study); !s) return s;
  if (Status s = FixResultsLayout(study); !s) return s;
  ResultsFile results;
  if (Status s = results.OpenForReading(study.ResultsFileName); !s) return s;
  std::vector<Row> rows;
  for (long n = 1; n <= results.RecordCount(); ++n) {
    ResultsRecord r;
    if (!results.Read(static_cast<int>(n), r) || r.RecordNo != n) continue;  // never written
    CtRecord data;
    if (r.DataNo >= 1 && !ReadData(study, r.DataNo, data)) data = CtRecord{};
    rows.push_back(RecordRow(study, r, data));
  }
  if (format == ExportFormat::Csv) {
    if (rows.empty()) return Status::Ok();
    for (std::size_t i = 0; i < rows[0].size(); ++i) out << (i ? "," : "") << rows[0][i].first;
    out << "\n";
    for (const Row& row : rows) {
      for (std::size_t i = 0; i < row.size(); ++i) out << (i ? "," : "") << CsvField(row[i].second);
      out << "\n";
    }
    return Status::Ok();
  }
  out << "{\n";
  WriteJsonStudy(study, out);
  out << "  \"records\": [";
  for (std::size_t j = 0; j < rows.size(); ++j) {
    out << (j ? ",\n    {" : "\n    {");
    for (std::size_t i = 0; i < rows[j].size(); ++i) {
      out << (i ? ", " : "") << JsonString(rows[j][i].first) << ": " << JsonValue(rows[j][i].second);
    }
    out << "}";
  }
  out << "\n  ]\n}\n";
  return Status::Ok();
}

}  // namespace felk::tool
