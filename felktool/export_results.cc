/*
 * Reads the results file of a study into ExportRecords and writes them as a wide CSV, a long CSV
 * or JSON. ReadExportedStudy puts a results record and its data record into the shared study
 * object, has MakeExportRecord derive the values from it, and collects the outcome; ExportResults
 * then passes the collected records to one of the writers. The wide CSV takes its columns from the
 * first record, so it depends on MakeExportRecord giving all records the same values in the same
 * order. A failure to open the study or its results file is returned before anything reaches the
 * stream.
 */
#include "felktool/export_results.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "felktool/export_format.h"
#include "felktool/open_study.h"
#include "felktool/subject_ids.h"
#include "felktool/trim.h"

namespace felk::tool {
namespace {

// The reason cells of a wide row: one reason, or "key: reason; ..." when the empty cells of
// a reason column differ in why.
std::map<std::string, std::string> ReasonCells(const ExportRecord& e) {
  // Groups the reasons by the column that will show them, keeping the order of the values within a
  // column.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> by_column;
  for (const ExportValue& v : e.values) {
    if (!v.reason.empty()) by_column[v.reason_column].emplace_back(v.key, v.reason);
  }
  std::map<std::string, std::string> cells;
  for (const auto& [column, reasons] : by_column) {
    // Nine statistics that all say "fit failed" give the cell "fit failed" once. If a moment
    // record's r is not finite, the reasons differ and the cell reads "wss: moment record; r: not
    // a finite number; ...".
    std::set<std::string> distinct;
    for (const auto& [key, why] : reasons) distinct.insert(why);
    std::string text;
    for (const auto& [key, why] : reasons) {
      if (distinct.size() == 1) {
        text = why;
        break;
      }
      text += (text.empty() ? "" : "; ") + key + ": " + why;
    }
    cells[column] = text;
  }
  return cells;
}

// A record's warnings as one JSON array; empty for a record that has no verdict.
std::string WarningsArray(const ExportRecord& e) {
  // A judged record without warnings gives "[]", so an empty cell means that no verdict was
  // reached, not that nothing was found.
  if (!e.judged) return "";
  std::string text = "[";
  // The text starts as "[", one character long, so a size above 1 means an element is already
  // there and a separator is due.
  for (const std::string& w : e.warnings) text += (text.size() > 1 ? ", " : "") + JsonString(w);
  return text + "]";
}

std::string Flags(const ExportRecord& e) {
  std::string text;
  for (const std::string& f : e.nca.flags) text += (text.empty() ? "" : "; ") + f;
  return text;
}

// Needs at least one record, because the columns come from records.front(); ExportResults returns
// early when there is none.
void WriteWide(const std::vector<ExportRecord>& records, std::ostream& out, CsvCells cells) {
  // The longest record sets the number of point columns. With records of 9 and 7 points there are
  // 9 sets of four columns, and the second record fills its last two sets with 8 empty cells.
  std::size_t point_columns = 0;
  for (const ExportRecord& e : records) point_columns = std::max(point_columns, e.points.size());
  std::vector<std::string> reason_columns;
  for (const ExportValue& v : records.front().values) {
    if (std::find(reason_columns.begin(), reason_columns.end(), v.reason_column) == reason_columns.end()) {
      reason_columns.push_back(v.reason_column);
    }
  }
  std::vector<std::string> header = {"record", "region", "group", "subject", "usubjid", "data_no",
                                     "algorithm", "weight", "model", "model_name", "compartments"};
  // The row loop below must push its cells under the same flags and in the same order as this one,
  // or the values slide under the wrong headings. For p1 the order is p1_label, p1_unit, p1,
  // p1_se, p1_cv_pct.
  for (const ExportValue& v : records.front().values) {
    if (v.labelled) header.insert(header.end(), {v.key + "_label", v.key + "_unit"});
    if (v.unit_column) header.push_back(v.key + "_unit");
    header.push_back(v.key);
    if (v.with_se) header.insert(header.end(), {v.key + "_se", v.key + "_cv_pct"});
  }
  header.push_back("warnings");
  header.push_back("nca_flags");
  header.insert(header.end(), reason_columns.begin(), reason_columns.end());
  for (std::size_t i = 1; i <= point_columns; ++i) {
    const std::string n = std::to_string(i);
    header.insert(header.end(), {"time_" + n, "observed_" + n, "predicted_" + n, "weighted_residual_" + n});
  }
  WriteCsvRow(header, out, cells);
  for (const ExportRecord& e : records) {
    // Group 0 (a user record) and subject 0 (a mean) are written as empty cells, not as the number
    // 0.
    std::vector<std::string> row = {
        Number(e.record_no), e.region, e.group ? Number(e.group) : "", e.subject ? Number(e.subject) : "",
        e.usubjid, Number(e.data_no), e.algorithm, e.weight, e.model ? Number(*e.model) : "",
        e.model_name, e.compartments ? Number(*e.compartments) : ""};
    for (const ExportValue& v : e.values) {
      if (v.labelled) row.insert(row.end(), {v.label, v.unit});
      if (v.unit_column) row.push_back(v.unit);
      row.push_back(Number(v.value));
      if (v.with_se) row.insert(row.end(), {Number(v.se), Number(v.cv_pct)});
    }
    row.push_back(WarningsArray(e));
    row.push_back(Flags(e));
    const std::map<std::string, std::string> reasons = ReasonCells(e);
    // Follows the header's list of columns, not the map, so a column for which this record has no
    // reason still gets its empty cell.
    for (const std::string& column : reason_columns) {
      auto it = reasons.find(column);
      row.push_back(it == reasons.end() ? "" : it->second);
    }
    for (std::size_t i = 0; i < point_columns; ++i) {
      if (i < e.points.size()) {
        const FitPoint& p = e.points[i];
        row.insert(row.end(), {Number(p.time), Number(p.observed), Number(p.predicted), Number(p.weighted_residual)});
      } else {
        row.insert(row.end(), {"", "", "", ""});
      }
    }
    WriteCsvRow(row, out, cells);
  }
}

// Writes one row per value, warning and point quantity, each repeating the columns that identify
// the record. Reasons stand in PPREASON on the row they belong to, so ReasonCells is not needed
// here.
void WriteLong(const std::string& base, const std::vector<ExportRecord>& records, std::ostream& out,
               CsvCells guard) {
  WriteCsvRow({"STUDYID", "USUBJID", "RECORD", "REGION", "GROUP", "SUBJECT", "DATANO", "MODEL",
               "WEIGHT", "PPCAT", "PPTESTCD", "PPTEST", "PPORRES", "PPORRESU", "PPSE", "PPCVPCT",
               "PPTIME", "PPREASON", "PPFLAGS"},
              out);
  for (const ExportRecord& e : records) {
    const std::vector<std::string> head = {
        base, e.usubjid, Number(e.record_no), e.region, e.group ? Number(e.group) : "",
        e.subject ? Number(e.subject) : "", Number(e.data_no), e.model ? Number(*e.model) : "", e.weight};
    // Joins the 9 identifying cells to a tail that must hold exactly 10, in the order PPCAT to
    // PPFLAGS, to match the 19 headings; nothing checks the count.
    auto row = [&](std::vector<std::string> tail) {
      std::vector<std::string> cells = head;
      cells.insert(cells.end(), tail.begin(), tail.end());
      WriteCsvRow(cells, out, guard);
    };
    const std::string flags = Flags(e);
    for (const ExportValue& v : e.values) {
      // The package's own parameters that the record's model does not have are left out.
      if ((v.category == "MODEL" || v.category == "SECONDARY") && v.label.empty()) continue;
      // A MODEL value gets this far only with a label, which only a finished fit provides, so the
      // model number is set and the fallback 0 does not show up. The record's whole flag list is
      // repeated on each of its NCA rows.
      row({v.category == "MODEL" ? "MODEL " + Number(e.model.value_or(0)) : v.category, v.code,
           v.label, Number(v.value), v.unit, Number(v.se), Number(v.cv_pct), "", v.reason,
           v.category == "NCA" ? flags : ""});
    }
    // A record's warnings, one row each, the reason in words.
    for (const std::string& w : e.warnings)
      row({e.model ? "FIT" : "MOMENTS", "WARNING", "Warning", "", "", "", "", "", w, ""});
    // Each point gives three rows that share its time in PPTIME. The predicted and residual rows
    // stay in place without a fit, with an empty result and the reason "no fit".
    for (const FitPoint& p : e.points) {
      row({"POINTS", "OBS", "Observed concentration", Number(p.observed), "", "", "", Number(p.time), "", ""});
      row({"POINTS", "PRED", "Predicted concentration", Number(p.predicted), "", "", "", Number(p.time),
           p.predicted ? "" : "no fit", ""});
      row({"POINTS", "WRES", "Weighted residual", Number(p.weighted_residual), "", "", "", Number(p.time),
           p.weighted_residual ? "" : "no fit", ""});
    }
  }
}

// Writes the members that come before "records" and ends with a comma, so the caller has to write
// another member after it.
void WriteJsonStudy(const OutputStudy& study, std::ostream& out) {
  out << "  \"title\": {";
  for (int k = 1; k <= kTitleItemCount; ++k) {
    out << (k > 1 ? ", " : "") << JsonString(study.TitleLabel(k)) << ": "
        << JsonString(study.TitleValue(k));
  }
  out << "},\n  \"route\": " << study.RouteCode() << ",\n  \"route_name\": "
      << JsonString(Trim(study.Title.RouteName)) << ",\n  \"groups\": [";
  for (int g = 1; g <= study.GroupCount(); ++g) {
    // Groups are numbered from 1, the design table from 0.
    const GroupDesign& d = study.Title.GroupTable[static_cast<std::size_t>(g - 1)];
    out << (g > 1 ? ", " : "") << "{\"group\": " << g << ", \"subjects\": " << d.SubjectCount
        << ", \"dose\": " << JsonNumber(d.Dose) << ", \"infusion_time\": " << JsonNumber(d.InfusionTime) << "}";
  }
  out << "],\n";
}

void WriteJsonRecord(const ExportRecord& e, std::ostream& out) {
  // Each field begins with its own comma, which is why the record number is written first, without
  // this helper.
  auto field = [&out](const std::string& key, const std::string& json) {
    out << ", " << JsonString(key) << ": " << json;
  };
  out << "{\"record\": " << e.record_no;
  field("region", JsonString(e.region));
  field("group", e.group ? JsonNumber(e.group) : "null");
  field("subject", e.subject ? JsonNumber(e.subject) : "null");
  field("usubjid", e.usubjid.empty() ? "null" : JsonString(e.usubjid));
  field("data_no", JsonNumber(e.data_no));
  field("algorithm", JsonString(e.algorithm));
  field("weight", e.model ? JsonString(e.weight) : "null");
  field("model", e.model ? JsonNumber(*e.model) : "null");
  field("model_name", e.model ? JsonString(e.model_name) : "null");
  field("compartments", e.compartments ? JsonNumber(*e.compartments) : "null");
  for (const ExportValue& v : e.values) {
    // The label decides for both: a parameter that is not in the model has null for label and
    // unit, while one that has a label but no unit keeps its unit as an empty string.
    if (v.labelled) {
      field(v.key + "_label", v.label.empty() ? "null" : JsonString(v.label));
      field(v.key + "_unit", v.label.empty() ? "null" : JsonString(v.unit));
    }
    field(v.key, JsonNumber(v.value));
    if (v.with_se) {
      field(v.key + "_se", JsonNumber(v.se));
      field(v.key + "_cv_pct", JsonNumber(v.cv_pct));
    }
  }
  // Both texts start with their opening bracket, so a size above 1 again tells that a separator is
  // needed.
  std::string units = "{", flags = "[";
  for (const ExportValue& v : e.values) {
    if (v.category == "NCA" && !v.unit.empty()) units += (units.size() > 1 ? ", " : "") + JsonString(v.key) + ": " + JsonString(v.unit);
  }
  for (const std::string& f : e.nca.flags) flags += (flags.size() > 1 ? ", " : "") + JsonString(f);
  field("warnings", e.judged ? WarningsArray(e) : "null");
  field("nca_units", units + "}");
  field("nca_flags", flags + "]");
  const LambdaZWindow& w = e.nca.window;
  std::string window = "null";
  // Without a window the field is still written, as null.
  if (w.found) {
    window = "{\"first_time\": " + JsonNumber(w.first_time) + ", \"last_time\": " + JsonNumber(w.last_time) +
             ", \"points\": " + JsonNumber(w.points) + ", \"times\": [";
    for (std::size_t i = 0; i < w.times.size(); ++i) window += (i ? ", " : "") + JsonNumber(w.times[i]);
    window += "]}";
  }
  field("lambda_z_window", window);
  // The "points" key is left out altogether when the record has no points; an empty array is not
  // written.
  if (!e.points.empty()) {
    std::string points = "[";
    for (std::size_t i = 0; i < e.points.size(); ++i) {
      const FitPoint& p = e.points[i];
      points += std::string(i ? ", " : "") + "{\"time\": " + JsonNumber(p.time) + ", \"observed\": " +
                JsonNumber(p.observed) + ", \"predicted\": " + JsonNumber(p.predicted) +
                ", \"weighted_residual\": " + JsonNumber(p.weighted_residual) + "}";
    }
    field("points", points + "]");
  }
  // Keyed by value, so a reason can also stand beside a number: a Simplex parameter has its value
  // here and a reason for its missing standard error.
  std::string reasons = "{";
  for (const ExportValue& v : e.values) {
    if (!v.reason.empty()) reasons += (reasons.size() > 1 ? ", " : "") + JsonString(v.key) + ": " + JsonString(v.reason);
  }
  field("reasons", reasons + "}");
  out << "}";
}

}  // namespace

Status ReadExportedStudy(const std::string& base, const ExportSettings& settings, ExportedStudy& exported) {
  OutputStudy& study = exported.study;
  if (Status s = OpenComputedStudy(base, study); !s) return s;
  ResultsFile results;
  if (Status s = results.OpenForReading(study.ResultsFileName); !s) return s;
  SubjectIds ids;
  ids.Load(base);
  // Records are numbered from 1. One that cannot be read, or whose stored number differs from its
  // position, is skipped without ending the export.
  for (long n = 1; n <= results.RecordCount(); ++n) {
    ResultsRecord r;
    if (!results.Read(static_cast<int>(n), r) || r.RecordNo != n) continue;  // never written
    CtRecord data;
    // Results without a readable data record are still exported, against a default CtRecord. As
    // data is declared anew in each turn, the points of the previous record cannot carry over.
    if (r.DataNo < 1 || !ReadData(study, r.DataNo, data)) data = CtRecord{};
    // MakeExportRecord takes the record and its data from the study, so both must be set before
    // the call. After the loop the study still holds the last pair.
    study.Record = r;
    study.Data = data;
    const std::string id = study.IsSubjectData(r.DataNo) ? ids.IdOf(data) : "";
    exported.records.push_back(MakeExportRecord(study, id, settings));
  }
  return Status::Ok();
}

Status ExportResults(const std::string& base, const ExportOptions& options, std::ostream& out) {
  ExportedStudy exported;
  if (Status s = ReadExportedStudy(base, options.settings, exported); !s) return s;
  if (options.format == ExportFormat::Csv) {
    // A study without records gives an empty CSV, without even a header; the JSON branch still
    // writes the title, the design and an empty "records" array.
    if (exported.records.empty()) return Status::Ok();
    if (options.layout == ExportLayout::Long) WriteLong(base, exported.records, out, options.cells);
    else WriteWide(exported.records, out, options.cells);
    return Status::Ok();
  }
  out << "{\n";
  WriteJsonStudy(exported.study, out);
  out << "  \"records\": [";
  for (std::size_t j = 0; j < exported.records.size(); ++j) {
    out << (j ? ",\n    " : "\n    ");
    WriteJsonRecord(exported.records[j], out);
  }
  out << "\n  ]\n}\n";
  return Status::Ok();
}

}  // namespace felk::tool
