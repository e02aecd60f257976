/*
 * Gathers values per group and parameter over the subjects, then reduces each list to statistics
 * and prints them as text or CSV. SummariseStudy first analyses every subject's data, then adds
 * the exported fit and moment values if a results file exists, and hands each list to Describe. A
 * value that could not be determined stays an empty optional from Describe through to the writers.
 */
#include "felktool/summary_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "platform/files.h"
#include "felktool/export_format.h"
#include "felktool/export_results.h"

namespace felk::tool {
namespace {

struct Key {
  int group;
  int order;  // first appearance, so that rows follow the export's column order
  // Group decides first, so the map holds all rows of group 1 before those of group 2.
  bool operator<(const Key& o) const { return group != o.group ? group < o.group : order < o.order; }
};

struct Collected {
  std::string category, parameter, unit;
  std::vector<double> values;
};

// Five significant digits, so 1234.567 becomes 1234.6; a missing value leaves the cell blank.
std::string Cell(const std::optional<double>& v) {
  if (!v) return "";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.5g", *v);
  return buf;
}

}  // namespace

// Takes a copy because it sorts. For 1, 2 and 4 the mean is 2.333, the median 2, the SD 1.528 and
// the CV 65.5%; the geometric mean is 2 and the geometric CV 78.5%.
SummaryStats Describe(std::vector<double> values) {
  SummaryStats s;
  s.n = static_cast<int>(values.size());
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const double n = static_cast<double>(values.size());
  double sum = 0;
  for (double v : values) sum += v;
  const double mean = sum / n;
  s.mean = mean;
  s.min = values.front();
  s.max = values.back();
  const std::size_t mid = values.size() / 2;
  // With four values mid is 2, and the median is the average of the sorted values at indexes 1 and
  // 2.
  s.median = values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
  // A single value has no spread: SD and CV stay empty instead of dividing by n - 1 = 0.
  if (values.size() > 1) {
    double ss = 0;
    for (double v : values) ss += (v - mean) * (v - mean);
    s.sd = std::sqrt(ss / (n - 1));
    if (mean != 0) s.cv_pct = *s.sd / mean * 100;
  }
  // The values are sorted, so the first is the smallest; one zero or negative value is enough to
  // leave both geometric figures empty.
  if (values.front() > 0) {
    double log_sum = 0;
    for (double v : values) log_sum += std::log(v);
    const double log_mean = log_sum / n;
    s.geometric_mean = std::exp(log_mean);
    if (values.size() > 1) {
      double ss = 0;
      for (double v : values) ss += (std::log(v) - log_mean) * (std::log(v) - log_mean);
      s.geometric_cv_pct = std::sqrt(std::exp(ss / (n - 1)) - 1) * 100;
    }
  }
  return s;
}

// The caller's rows are replaced only after all reading has succeeded. A study with no values at
// all is an error and leaves them empty.
Status SummariseStudy(const std::string& base, const ExportSettings& settings,
                      std::vector<SummaryRow>& rows) {
  OutputStudy study;
  SetStudyFileNames(study, base, false);
  if (Status s = ReadOutputTitle(study); !s) return s;
  std::map<Key, Collected> collected;
  std::map<std::string, int> order;
  auto collect = [&](int group, const std::string& category, const std::string& name,
                     const std::string& unit, double value) {
    // emplace inserts only a new name, otherwise it returns the existing entry. The size is taken
    // before the insertion, so places run 0, 1, 2 and so on, and a parameter has the same place in
    // every group.
    const int place = order.emplace(category + "|" + name, static_cast<int>(order.size())).first->second;
    Collected& c = collected[{group, place}];
    c.category = category;
    c.parameter = name;
    c.unit = unit;
    c.values.push_back(value);
  };
  // The analysis of every subject's data, computed or not.
  for (int g = 1; g <= study.GroupCount(); ++g) {
    for (int j = 1; j <= study.SubjectCount(g); ++j) {
      CtRecord data;
      const Status s = ReadData(study, SubjectDataRecord(study.Title, g, j), data).status;
      if (!s) return s;
      const NcaResult nca = AnalyseData(study, data, settings.nca);
      for (const NcaParameter& q : NcaParameters(nca)) {
        // Undetermined values are left out, so n can be smaller than the group's number of
        // subjects.
        if (q.quantity->value) collect(g, "NCA", q.label, q.quantity->unit, *q.quantity->value);
      }
    }
  }
  // The parameters of the subject fits and moments, where the study has been computed.
  if (FileExists(study.ResultsFileName)) {
    ExportedStudy exported;
    if (Status s = ReadExportedStudy(base, settings, exported); !s) return s;
    for (const ExportRecord& e : exported.records) {
      // Only records that belong to a subject within a group count; the others would mix into the
      // subjects' statistics.
      if (e.subject == 0 || e.group == 0) continue;
      for (const ExportValue& v : e.values) {
        // The NCA values were already collected above; taking them again would count each subject
        // twice, giving n = 6 for three subjects.
        if (v.category == "FIT" || v.category == "NCA" || !v.value) continue;
        // The code is part of the name so that equal labels under different codes stay separate
        // rows.
        collect(e.group, v.category, v.category == "MOMENTS" ? v.label : v.code + " " + v.label, v.unit, *v.value);
      }
    }
  }
  rows.clear();
  for (const auto& [key, c] : collected) rows.push_back({key.group, c.category, c.parameter, c.unit, Describe(c.values)});
  if (rows.empty()) return Status::Error("study " + base + " has no subject values to summarise");
  return Status::Ok();
}

void WriteSummaryText(const std::vector<SummaryRow>& rows, std::ostream& out) {
  char line[256];
  std::snprintf(line, sizeof line, "%-5s %-9s %-24s %-14s %3s %10s %10s %7s %10s %7s %10s %10s %10s\n",
                "group", "kind", "parameter", "unit", "n", "mean", "SD", "CV%", "geo mean", "geo CV%",
                "median", "min", "max");
  out << line;
  for (const SummaryRow& r : rows) {
    const SummaryStats& s = r.stats;
    // The column widths must stay equal to those of the heading format above, or the columns no
    // longer line up.
    std::snprintf(line, sizeof line, "%-5d %-9s %-24s %-14s %3d %10s %10s %7s %10s %7s %10s %10s %10s\n",
                  r.group, r.category.c_str(), r.parameter.c_str(), r.unit.c_str(), s.n,
                  Cell(s.mean).c_str(), Cell(s.sd).c_str(), Cell(s.cv_pct).c_str(),
                  Cell(s.geometric_mean).c_str(), Cell(s.geometric_cv_pct).c_str(),
                  Cell(s.median).c_str(), Cell(s.min).c_str(), Cell(s.max).c_str());
    out << line;
  }
}

void WriteSummaryCsv(const std::vector<SummaryRow>& rows, std::ostream& out) {
  WriteCsvRow({"group", "kind", "parameter", "unit", "n", "mean", "sd", "cv_pct", "geometric_mean",
               "geometric_cv_pct", "median", "min", "max"},
              out);
  for (const SummaryRow& r : rows) {
    const SummaryStats& s = r.stats;
    // The thirteen fields must keep the order of the heading row. The figures do not pass through
    // Cell, so its rounding to five digits applies to the text table only.
    WriteCsvRow({Number(r.group), r.category, r.parameter, r.unit, Number(s.n), Number(s.mean),
                 Number(s.sd), Number(s.cv_pct), Number(s.geometric_mean), Number(s.geometric_cv_pct),
                 Number(s.median), Number(s.min), Number(s.max)},
                out);
  }
}

}  // namespace felk::tool
