#include "felktool/import_study.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "codes/study_codes.h"
#include "platform/files.h"
#include "study_files/study_backup.h"

namespace felk::tool {
namespace {

struct Sample {
  float time = 0, conc = 0;
};

struct Curve {
  std::string id;
  std::vector<Sample> samples;
  int last_line = 0;
};

struct Group {
  float number = 0;
  std::optional<float> dose, infusion;
  int dose_line = 0;
  std::vector<Curve> subjects;  // in order of first appearance
  std::optional<Curve> mean;    // rows whose ID is MEAN
};

Status LineError(int line, const std::string& reason) {
  return Status::Error("line " + std::to_string(line) + ": " + reason);
}

bool ParseReal(const std::string& text, float& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !std::isfinite(v) || std::fabs(v) > 1e30) return false;
  value = static_cast<float>(v);
  return true;
}

// ISO 8601 elapsed time as SDTM writes it (PT1H30M, P1DT2H, -PT15M), in hours.
bool ParseDurationHours(const std::string& text, float& hours) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') negative = true, ++i;
  if (i >= text.size() || (text[i] != 'P' && text[i] != 'p')) return ParseReal(text, hours);
  ++i;
  double total = 0;
  bool in_time = false, any = false;
  while (i < text.size()) {
    if (text[i] == 'T' || text[i] == 't') {
      in_time = true;
      ++i;
      continue;
    }
    char* end = nullptr;
    double v = std::strtod(text.c_str() + i, &end);
    if (end == text.c_str() + i || *end == '\0') return false;
    char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(*end)));
    if (unit == 'D' && !in_time) total += 24 * v;
    else if (unit == 'H' && in_time) total += v;
    else if (unit == 'M' && in_time) total += v / 60;
    else if (unit == 'S' && in_time) total += v / 3600;
    else return false;
    any = true;
    i = static_cast<std::size_t>(end - text.c_str()) + 1;
  }
  if (!any) return false;
  hours = static_cast<float>(negative ? -total : total);
  return true;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string GroupName(float number) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(number));
  return buf;
}

// The arithmetic mean at each time that every subject of the group has.
Status MeanCurve(const Group& group, Curve& mean) {
  mean = Curve{};
  for (const Sample& s : group.subjects.front().samples) {
    float sum = 0;
    bool shared = true;
    for (const Curve& subject : group.subjects) {
      auto hit = std::find_if(subject.samples.begin(), subject.samples.end(),
                              [&](const Sample& x) { return x.time == s.time; });
      if (hit == subject.samples.end()) {
        shared = false;
        break;
      }
      sum += hit->conc;
    }
    if (shared) mean.samples.push_back({s.time, sum / static_cast<float>(group.subjects.size())});
  }
  if (mean.samples.size() < 3) {
    return Status::Error("group " + GroupName(group.number) +
                         ": its subjects share fewer than 3 sampling times");
  }
  return Status::Ok();
}

CtRecord MakeRecord(const Curve& curve, const Group& group, int group_no, int route) {
  CtRecord r;
  r.RouteCode = route;
  r.GroupSubjectCount = static_cast<int>(group.subjects.size());
  r.Dose = group.dose.value_or(0);
  r.GroupNo = group_no;
  r.InfusionTime = route == kInfusion ? group.infusion.value_or(0) : 0;
  r.PairCount = static_cast<int>(curve.samples.size());
  for (int k = 0; k < r.PairCount; ++k) {
    r.Times[k] = curve.samples[k].time;
    r.Concentrations[k] = curve.samples[k].conc;
  }
  return r;
}

}  // namespace

std::optional<std::string> TitleValue(const std::string& text) {
  if (text.size() > static_cast<std::size_t>(kMaxTitleValueLength)) return std::nullopt;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != '.' && c != '_' &&
        c != '-' && c != '/') {
      return std::nullopt;
    }
  }
  if (text.empty() || text.size() == static_cast<std::size_t>(kMaxTitleValueLength)) return text;
  return text + " ";
}

Status BuildStudy(const CsvTable& table, const ImportOptions& options, ImportedStudy& study) {
  const bool sdtm = table.Column({"USUBJID"}) && table.Column({"PCSTRESN"});
  auto id_col = sdtm ? table.Column({"USUBJID"}) : table.Column({"ID", "SUBJECT"});
  auto conc_col = sdtm ? table.Column({"PCSTRESN"}) : table.Column({"CONC", "DV"});
  auto time_col = sdtm ? table.Column({"PCELTM", "PCTPTNUM"}) : table.Column({"TIME"});
  std::optional<std::size_t> group_col, dose_col, tinf_col;
  if (sdtm) {
    if (!options.group_column.empty()) {
      group_col = table.Column({options.group_column.c_str()});
      if (!group_col) return LineError(1, "missing column " + options.group_column);
    }
    if (!options.dose) return Status::Error("an SDTM PC file needs --dose");
  } else {
    group_col = table.Column({"GROUP"});
    dose_col = table.Column({"DOSE", "AMT"});
    if (!dose_col) return LineError(1, "missing column DOSE (or AMT)");
  }
  tinf_col = table.Column({"TINF"});
  if (!id_col) return LineError(1, sdtm ? "missing column USUBJID" : "missing column ID (or SUBJECT)");
  if (!time_col) return LineError(1, sdtm ? "missing column PCELTM (or PCTPTNUM)" : "missing column TIME");
  if (!conc_col) return LineError(1, "missing column CONC (or DV)");
  if (options.route == kInfusion && !tinf_col) {
    return LineError(1, "missing column TINF (infusion time)");
  }

  std::map<float, Group> groups;
  for (const CsvRow& row : table.rows) {
    auto field = [&](std::optional<std::size_t> col) -> std::string {
      return col && *col < row.fields.size() ? row.fields[*col] : std::string();
    };
    auto number = [&](std::optional<std::size_t> col, const char* name, float& v) -> Status {
      bool ok = sdtm && col == time_col ? ParseDurationHours(field(col), v)
                                        : ParseReal(field(col), v);
      if (!ok) return LineError(row.line, std::string(name) + " is not a number: \"" + field(col) + "\"");
      return Status::Ok();
    };
    const std::string id = field(id_col);
    if (id.empty()) return LineError(row.line, "the subject is missing");
    float group_no = 1, time = 0, conc = 0, dose = options.dose.value_or(0), tinf = 0;
    Status s = Status::Ok();
    if (group_col && !(s = number(group_col, "GROUP", group_no))) return s;
    if (!(s = number(time_col, "TIME", time))) return s;
    if (!(s = number(conc_col, "CONC", conc))) return s;
    if (dose_col && !(s = number(dose_col, "DOSE", dose))) return s;
    if (options.route == kInfusion && !(s = number(tinf_col, "TINF", tinf))) return s;
    if (time < 0) return LineError(row.line, "negative time");
    if (conc < 0) return LineError(row.line, "negative concentration");
    if (dose < 0) return LineError(row.line, "negative dose");
    if (tinf < 0) return LineError(row.line, "negative infusion time");
    if (groups.find(group_no) == groups.end() && groups.size() == kMaxGroups) {
      return LineError(row.line, "more than 10 dosage groups");
    }
    Group& group = groups[group_no];
    group.number = group_no;
    if (!group.dose) {
      group.dose = dose;
      group.dose_line = row.line;
    } else if (*group.dose != dose) {
      return LineError(row.line, "the dose differs from the dose of group " + GroupName(group_no) +
                                     " (line " + std::to_string(group.dose_line) + ")");
    }
    if (options.route == kInfusion) {
      if (!group.infusion) group.infusion = tinf;
      else if (*group.infusion != tinf) {
        return LineError(row.line, "the infusion time differs within group " + GroupName(group_no));
      }
    }
    Curve* curve = nullptr;
    if (Upper(id) == "MEAN") {
      if (!group.mean) group.mean = Curve{id, {}, 0};
      curve = &*group.mean;
    } else {
      auto it = std::find_if(group.subjects.begin(), group.subjects.end(),
                             [&](const Curve& c) { return c.id == id; });
      if (it == group.subjects.end()) {
        group.subjects.push_back(Curve{id, {}, 0});
        it = group.subjects.end() - 1;
      }
      curve = &*it;
    }
    if (curve->samples.size() == kMaxPairs) {
      return LineError(row.line, "subject " + id + " has more than 30 points");
    }
    curve->samples.push_back({time, conc});
    curve->last_line = row.line;
  }
  if (groups.empty()) return Status::Error("the file holds no data rows");

  study = ImportedStudy{};
  StudyTitle& title = study.title;
  title = BlankStudyTitle();
  const std::string drug = options.drug.empty() ? options.base : options.drug;
  struct Item {
    int index;
    const std::string* text;
    const char* option;
  } items[] = {{0, &drug, "--drug"},
               {7, &options.conc_unit, "--conc-unit"},
               {9, &options.time_unit, "--time-unit"},
               {10, &options.dose_unit, "--dose-unit"}};
  for (const Item& item : items) {
    auto value = TitleValue(*item.text);
    if (!value) {
      return Status::Error(std::string(item.option) +
                           ": at most 36 letters, digits, blanks and . _ - /");
    }
    title.TitleItems[item.index].value = *value;
  }
  title.RouteCode = options.route;
  title.RouteName = RouteNameOf(options.route);
  title.GroupCount = static_cast<int>(groups.size());
  int g = 0;
  std::vector<CtRecord> subjects;
  for (auto& [number, group] : groups) {
    auto by_time = [](const Sample& a, const Sample& b) { return a.time < b.time; };
    for (Curve& c : group.subjects) std::stable_sort(c.samples.begin(), c.samples.end(), by_time);
    Curve mean;
    if (group.mean) {
      mean = *group.mean;
      std::stable_sort(mean.samples.begin(), mean.samples.end(), by_time);
    } else {
      Status s = MeanCurve(group, mean);
      if (!s) return s;
    }
    title.GroupTable[g] = {static_cast<int>(group.subjects.size()), group.dose.value_or(0),
                           options.route == kInfusion ? group.infusion.value_or(0) : 0.0f};
    title.SubjectTotal += title.GroupTable[g].SubjectCount;
    study.records.push_back(MakeRecord(mean, group, g + 1, options.route));
    for (const Curve& c : group.subjects) subjects.push_back(MakeRecord(c, group, g + 1, options.route));
    ++g;
  }
  for (CtRecord& r : subjects) study.records.push_back(r);
  for (std::size_t n = 0; n < study.records.size(); ++n) study.records[n].DataNo = static_cast<int>(n + 1);
  return Status::Ok();
}

Status WriteStudy(const ImportedStudy& study, const ImportOptions& options) {
  const StudyFileNames names = StudyFilesFor(options.base);
  const bool exists = FileExists(names.title) || FileExists(names.data);
  if (exists && !options.replace) {
    return Status::Error("study " + options.base + " already exists (use --replace)");
  }
  if (exists) {
    if (Status backed_up = BackUpStudy(names); !backed_up) return backed_up;
  }
  std::string data(study.records.size() * kCtRecordLength, '\0');
  for (std::size_t n = 0; n < study.records.size(); ++n) {
    EncodeCtRecord(study.records[n], static_cast<int>(n + 1),
                   reinterpret_cast<std::uint8_t*>(&data[n * kCtRecordLength]));
  }
  Status s = ReplaceFileAtomically(names.data, data);
  if (!s) return s;
  s = WriteTitle(names.title, study.title);
  if (!s) return s;
  if (exists) return RemoveReplacedResults(names);
  return Status::Ok();
}

}  // namespace felk::tool
