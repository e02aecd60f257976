/*
 * Turns a parsed table into the title and data records of a study and writes them to disk.
 * BuildStudy finds the columns, gathers the rows by group and subject, finishes each curve
 * (sorting, values below the limit), makes a mean per group and lays out the records; WriteStudy
 * then backs up an existing study and stages the new files for one commit. The first fault ends
 * the work with a Status, which is false on error. Times, doses and group numbers are compared as
 * float, the precision the records keep, so values that differ only beyond it count as equal.
 */
#include "felktool/import_study.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include <sys/stat.h>

#include "codes/study_codes.h"
#include "platform/files.h"
#include "study_files/study_backup.h"
#include "study_files/study_change.h"
#include "felktool/cell_value.h"
#include "felktool/export_format.h"
#include "felktool/group_mean.h"
#include "felktool/mean_rules.h"
#include "felktool/nominal_times.h"
#include "felktool/subject_ids.h"

namespace felk::tool {
namespace {

// A sample as its row gives it, held in less room than a BlqSample while the whole file is
// read; its subject's curve gets the BlqSamples when it is finished.
struct ReadSample {
  double time = 0, conc = 0, limit = 0, nominal = 0;
  int line = 0;
  bool below_limit = false, has_limit = false, has_nominal = false;

  // The has_ flags keep an absent limit or nominal time apart from one that is 0, so Sample()
  // gives back the same optionals that came in.
  explicit ReadSample(const BlqSample& s)
      : time(s.time), conc(s.conc), limit(s.limit.value_or(0)), nominal(s.nominal.value_or(0)),
        line(s.line), below_limit(s.below_limit), has_limit(s.limit.has_value()),
        has_nominal(s.nominal.has_value()) {}
  BlqSample Sample() const {
    BlqSample s;
    s.time = time;
    s.conc = conc;
    s.below_limit = below_limit;
    if (has_limit) s.limit = limit;
    s.line = line;
    if (has_nominal) s.nominal = nominal;
    return s;
  }
};

struct Subject {
  SubjectCurve curve;  // its samples from FinishCurve on
  // Set by the first row that gives a dose; later rows may leave theirs empty but may not differ.
  // dose_line remembers that row for the error message.
  std::optional<double> dose;
  int dose_line = 0;
  std::vector<ReadSample> read;  // the samples until then
};

struct Group {
  float number = 0;
  std::optional<float> infusion;
  std::vector<Subject> subjects;  // in order of first appearance
  // Positions are kept, not pointers, because `subjects` moves its elements when it grows.
  std::map<std::string, std::size_t> index;  // of `subjects` by identifier
  std::optional<Subject> mean;    // rows whose ID is MEAN
};

// Longer identifiers are refused (CDISC allows 200 characters).
constexpr std::size_t kMaxIdLength = 200;
// Rows of one subject, values below the limit included, beyond which none is read.
constexpr int kMaxRowsPerSubject = 1000;

Status LineError(int line, const std::string& reason) {
  return Status::Error("line " + std::to_string(line) + ": " + reason);
}

std::string Upper(std::string s) {
  // The cast matters: std::toupper is undefined for the negative values a plain char can have.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Positions of the columns in a row; an empty one means that the file has no such column.
struct Columns {
  bool sdtm = false;
  std::optional<std::size_t> id, conc, conc_text, time, group, dose, tinf, nominal;
};

// The names a nominal-time column goes by (ADaM's NFRLT among them).
constexpr std::initializer_list<const char*> kNominalColumns = {"NFRLT", "NTIME", "NOMTIME", "TPT"};

// Settles the layout of the file before any row is read, so ReadRows can count on the identifier,
// time and concentration columns, on TINF for an infusion, and on exactly one source of the dose.
// The file is taken as SDTM only when both USUBJID and PCSTRESN are there; otherwise the plain
// names apply.
Status FindColumns(const CsvTable& table, const ImportOptions& options, Columns& c) {
  c.sdtm = table.Column({"USUBJID"}) && table.Column({"PCSTRESN"});
  c.id = c.sdtm ? table.Column({"USUBJID"}) : table.Column({"ID", "SUBJECT"});
  c.conc = c.sdtm ? table.Column({"PCSTRESN"}) : table.Column({"CONC", "DV"});
  // SDTM leaves PCSTRESN empty below the limit and says so in the character result.
  if (c.sdtm) c.conc_text = table.Column({"PCSTRESC", "PCORRES"});
  c.time = c.sdtm ? table.Column({"PCELTM", "PCTPTNUM"}) : table.Column({"TIME"});
  if (c.sdtm) {
    if (!options.group_column.empty()) {
      c.group = table.Column({options.group_column.c_str()});
      if (!c.group) return LineError(1, "missing column " + options.group_column);
    }
    if (!options.dose) return Status::Error("an SDTM PC file needs --dose");
  } else {
    c.group = table.Column({"GROUP"});
    c.dose = table.Column({"DOSE", "AMT"});
    if (!c.dose && !options.dose) {
      return LineError(1, "missing column DOSE (or AMT); give --dose D for a file without one");
    }
    if (c.dose && options.dose) return Status::Error("--dose is for a file without a DOSE column");
  }
  c.tinf = table.Column({"TINF"});
  c.nominal = table.Column(kNominalColumns);
  if (c.nominal && !options.nominal_times.empty()) {
    return Status::Error("--nominal-times and the column " + table.header[*c.nominal] +
                         " both give nominal times: use one of them");
  }
  if (!c.id) return LineError(1, c.sdtm ? "missing column USUBJID" : "missing column ID (or SUBJECT)");
  if (!c.time) return LineError(1, c.sdtm ? "missing column PCELTM (or PCTPTNUM)" : "missing column TIME");
  if (!c.conc) return LineError(1, "missing column CONC (or DV)");
  if (options.route == kInfusion && !c.tinf) return LineError(1, "missing column TINF (infusion time)");
  return Status::Ok();
}

// A cell that must hold a number when it is there; a missing cell leaves `value` empty.
Status NumberCell(const CellValue& cell, int line, const char* name, const std::string& text,
                  std::optional<double>& value) {
  // Cleared first, so an empty cell cannot keep an earlier value, such as the default group
  // number. A below-limit cell ends in the default branch and is refused, which is why the
  // concentration is tested for it before this is called.
  value.reset();
  switch (cell.kind) {
    case CellKind::Number: value = cell.number; return Status::Ok();
    case CellKind::Missing: return Status::Ok();
    case CellKind::OutOfRange: return LineError(line, std::string(name) + " is out of range: " + QuotedField(text));
    default: return LineError(line, std::string(name) + " is not a number: " + QuotedField(text));
  }
}

bool HasControlCharacter(const std::string& s) {
  // Bytes from 0x80 up pass, so identifiers in UTF-8 are accepted; as plain signed chars they
  // would compare as below 0x20.
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Adds one sample to the subject as read, in file order; sorting waits for FinishCurve.
Status AddSample(Subject& subject, const BlqSample& sample) {
  // Only values below the limit can be dropped later; more of the others can never fit.
  const auto quantified = std::count_if(subject.read.begin(), subject.read.end(),
                                        [](const ReadSample& s) { return !s.below_limit; });
  if ((!sample.below_limit && quantified >= kMaxPairs) ||
      subject.read.size() >= static_cast<std::size_t>(kMaxRowsPerSubject)) {
    return LineError(sample.line, "subject " + subject.curve.id + " has more than 30 points");
  }
  for (const ReadSample& s : subject.read) {
    // The records store times as float, so two times that round to the same float would be one
    // time there: 0.1 and 0.1000000001 are refused as a duplicate.
    if (static_cast<float>(s.time) == static_cast<float>(sample.time)) {
      return LineError(sample.line, "subject " + subject.curve.id + " has time " + MessageNumber(sample.time) +
                                        " twice (lines " + std::to_string(s.line) + " and " +
                                        std::to_string(sample.line) + ")");
    }
  }
  // A curve's room is made once, for as many points as a record holds.
  if (subject.read.empty()) subject.read.reserve(kMaxPairs);
  subject.read.emplace_back(sample);
  return Status::Ok();
}

// Sorts the samples, applies the BLQ rule and checks what is left.
Status FinishCurve(Subject& subject, const ImportOptions& options, BlqCounts& counts) {
  auto& samples = subject.curve.samples;
  samples.clear();
  samples.reserve(subject.read.size());
  for (const ReadSample& r : subject.read) samples.push_back(r.Sample());
  subject.read = {};
  // Rows may come in any order in the file; the BLQ rule and the mean curves get the samples in
  // time order.
  std::stable_sort(samples.begin(), samples.end(),
                   [](const BlqSample& a, const BlqSample& b) { return a.time < b.time; });
  BlqOutcome outcome = ApplyBlqRule(samples, options.blq, options.lloq, counts);
  if (!outcome.error.empty()) return Status::Error(outcome.error);
  samples = outcome.kept;
  if (samples.empty()) return Status::Error("subject " + subject.curve.id + " has no concentrations left");
  // AddSample counted only quantified values, so this second check is needed: 28 of them with 5
  // values below the limit that the rule keeps make 33. The line named is that of the first sample
  // too many in time order.
  if (samples.size() > static_cast<std::size_t>(kMaxPairs)) {
    return LineError(samples[kMaxPairs].line, "subject " + subject.curve.id + " has more than 30 points");
  }
  return Status::Ok();
}

// Serves group means and single subjects alike; both carry the number of subjects in the group.
// `samples` must hold at most kMaxPairs points, which the callers check beforehand, since the loop
// fills the record's arrays without a test of its own. For routes other than infusion the infusion
// time is 0.
CtRecord MakeRecord(const std::vector<BlqSample>& samples, double dose, const Group& group,
                    int group_no, int route) {
  CtRecord r;
  r.RouteCode = route;
  r.GroupSubjectCount = static_cast<int>(group.subjects.size());
  r.Dose = static_cast<float>(dose);
  r.GroupNo = group_no;
  r.InfusionTime = route == kInfusion ? group.infusion.value_or(0) : 0;
  r.PairCount = static_cast<int>(samples.size());
  for (int k = 0; k < r.PairCount; ++k) {
    r.Times[static_cast<std::size_t>(k)] = static_cast<float>(samples[static_cast<std::size_t>(k)].time);
    r.Concentrations[static_cast<std::size_t>(k)] = static_cast<float>(samples[static_cast<std::size_t>(k)].conc);
  }
  return r;
}

// Sorts the rows into groups and subjects and stops at the first faulty one. Rows whose cells are
// all empty are passed over without being counted; rows that lack only a time or concentration are
// counted in missing_cells.
Status ReadRows(const CsvTable& table, const ImportOptions& options, const Columns& col,
                std::map<float, Group>& groups, int& missing_cells) {
  int subject_count = 0;
  for (const CsvRow& row : table.rows) {
    // A missing column and a row too short to reach it both read as an empty cell.
    auto field = [&](std::optional<std::size_t> c) -> std::string {
      return c && *c < row.fields.size() ? row.fields[*c] : std::string();
    };
    if (std::all_of(row.fields.begin(), row.fields.end(), [](const std::string& f) { return f.empty(); })) {
      continue;
    }
    const int line = row.line;
    const std::string id = field(col.id);
    if (id.empty()) return LineError(line, "the subject is missing");
    if (HasControlCharacter(id)) return LineError(line, "the subject holds a control character");
    if (id.size() > kMaxIdLength) {
      return LineError(line, "the subject " + QuotedField(id) + " is longer than " +
                                 std::to_string(kMaxIdLength) + " characters");
    }
    const bool dc = table.decimal_comma;
    // A file without a group column is a single group, number 1. With such a column an empty cell
    // is an error, because NumberCell clears this default.
    std::optional<double> group_no = 1, time, dose, tinf;
    Status s = Status::Ok();
    if (col.group) {
      if (!(s = NumberCell(ReadCell(field(col.group), dc, false), line, "GROUP", field(col.group), group_no))) return s;
      if (!group_no) return LineError(line, "the group is missing");
    }
    // The letter P marks a duration such as PT1H30M, which is 1.5 hours; an SDTM time without it
    // is read as a plain number.
    const CellValue time_cell = col.sdtm && field(col.time).find_first_of("Pp") != std::string::npos
                                    ? ReadDurationHours(field(col.time), dc)
                                    : ReadCell(field(col.time), dc, false);
    if (!(s = NumberCell(time_cell, line, "TIME", field(col.time), time))) return s;
    std::optional<double> nominal;
    if (col.nominal) {
      const std::string name = table.header[*col.nominal];
      if (!(s = NumberCell(ReadCell(field(col.nominal), dc, false), line, name.c_str(), field(col.nominal), nominal))) return s;
      if (nominal && *nominal < 0) return LineError(line, "negative nominal time");
    }
    std::string conc_text = field(col.conc);
    if (conc_text.empty() && col.conc_text) conc_text = field(col.conc_text);
    const CellValue conc = ReadCell(conc_text, dc, true);
    if (conc.kind != CellKind::BelowLimit) {
      // NumberCell is called only for its error messages; the value itself is taken from `conc`
      // further down.
      std::optional<double> ignored;
      if (!(s = NumberCell(conc, line, "CONC", conc_text, ignored))) return s;
    }
    if (col.dose && !(s = NumberCell(ReadCell(field(col.dose), dc, false), line, "DOSE", field(col.dose), dose))) return s;
    if (!col.dose) dose = options.dose;
    if (options.route == kInfusion) {
      if (!(s = NumberCell(ReadCell(field(col.tinf), dc, false), line, "TINF", field(col.tinf), tinf))) return s;
      if (!tinf) return LineError(line, "the infusion time is missing");
    }
    if (time && *time < 0) return LineError(line, "negative time");
    if (conc.kind == CellKind::Number && conc.number < 0) return LineError(line, "negative concentration");
    if (dose && *dose < 0) return LineError(line, "negative dose");
    if (tinf && *tinf < 0) return LineError(line, "negative infusion time");
    const float group_key = static_cast<float>(*group_no);
    // Tested before groups[group_key] below, which would itself add the group that is one too
    // many.
    if (groups.find(group_key) == groups.end() && groups.size() == kMaxGroups) {
      return LineError(line, "more than 10 dosage groups");
    }
    Group& group = groups[group_key];
    group.number = group_key;
    if (options.route == kInfusion) {
      // The group's first row sets the infusion time and the others must agree with it, because
      // the title file's table holds one per group.
      if (!group.infusion) group.infusion = static_cast<float>(*tinf);
      else if (*group.infusion != static_cast<float>(*tinf)) {
        return LineError(line, "the infusion time differs within group " + MessageNumber(group_key));
      }
    }
    Subject* subject = nullptr;
    // MEAN in any letter case names the group's own mean curve; it is kept out of `subjects`, so
    // it adds nothing to the subject count or the mean dose. Other identifiers are told apart by
    // case.
    if (Upper(id) == "MEAN") {
      if (!group.mean) group.mean = Subject{{id, {}}, {}, 0, {}};
      subject = &*group.mean;
    } else {
      // emplace leaves an identifier already known as it is, so it->second is that subject's
      // position, new or old. The pointer taken from it holds only for this row, as a later
      // push_back may move the subjects.
      auto [it, added] = group.index.emplace(id, group.subjects.size());
      // Refused early, so that a huge file is not held twice over (the design's own check
      // below names the exact limit).
      if (added && ++subject_count > MaxSubjectTotal(1) + 1) {
        return LineError(line, "more than " + std::to_string(MaxSubjectTotal(1)) +
                                   " subjects, the most a study can hold");
      }
      if (added) group.subjects.push_back(Subject{{id, {}}, {}, 0, {}});
      subject = &group.subjects[it->second];
    }
    // Done before rows without a concentration are left out, so a dosing row that has a dose but
    // no sample still gives the subject its dose.
    if (dose) {
      if (!subject->dose) {
        subject->dose = *dose;
        subject->dose_line = line;
      } else if (static_cast<float>(*subject->dose) != static_cast<float>(*dose)) {
        return LineError(line, "the dose of subject " + id + " differs from line " +
                                   std::to_string(subject->dose_line));
      }
    }
    // A row without its time or concentration says nothing; it is counted and left out.
    if (!time || conc.kind == CellKind::Missing) {
      ++missing_cells;
      continue;
    }
    // Asked only of rows that are kept; a row already left out may lack its nominal time.
    if (col.nominal && !nominal) return LineError(line, "the nominal time is missing");
    BlqSample sample{*time, conc.kind == CellKind::Number ? conc.number : 0, false, conc.limit, line, nominal};
    if (conc.kind == CellKind::BelowLimit) sample.below_limit = true;
    // Strictly below: with a limit of 0.05, 0.04 is marked and 0.05 stays a measured value. The
    // number itself is kept in `conc`, and the limit is put beside it for the BLQ rule.
    if (options.lloq && conc.kind == CellKind::Number && conc.number < *options.lloq) {
      sample.below_limit = true;
      sample.limit = options.lloq;
    }
    if (!(s = AddSample(*subject, sample))) return s;
  }
  return Status::Ok();
}

// A group's mean from its subjects: by the nominal times of the options or of the file's
// column; without either, at the times its subjects share where those are most of each
// subject's times (a designed study, one value left out here and there), else by the order of
// the samples where every subject has as many.
Status MeanOfSubjects(const std::vector<SubjectCurve>& curves, const std::string& group,
                      const ImportOptions& options, const Columns& col, const CsvTable& table,
                      GroupMean& mean) {
  if (!options.nominal_times.empty()) {
    return AssignedNominalMean(curves, group, options.nominal_times, mean);
  }
  if (col.nominal) return ColumnNominalMean(curves, group, table.header[*col.nominal], mean);
  // An error here is not passed on; it only means that the next way is tried.
  if (SharedTimeMean(curves, group, mean)) {
    bool most = true;
    // The shared points must be at least half of each subject's samples: with 6 shared points a
    // subject with 12 samples passes (12 >= 12), one with 13 does not.
    for (const SubjectCurve& c : curves) most = most && 2 * mean.points.size() >= c.samples.size();
    if (most) return Status::Ok();
  }
  // Pairing by order must also give at least 3 points, the same minimum as for shared times.
  if (OrderPairedMean(curves, mean) && mean.points.size() >= 3) return Status::Ok();
  return Status::Error("group " + group + ": its subjects share fewer than 3 sampling times and" +
                       " do not all have the same number (3 or more) of samples; give the" +
                       " design's times with --nominal-times T1,T2,... or a column of nominal" +
                       " times (NFRLT, NTIME, NOMTIME or TPT)");
}

}  // namespace

std::string ExistingStudyFile(const std::string& base) {
  // Any one of them makes a study: old results or identifiers left alone would otherwise be
  // taken for the new data's.
  for (const char* ext : {".TIT", ".INP", ".OUT", ".IDS"}) {
    const std::string name = ResolveNoCase(base + ext);
    struct stat st;
    // lstat does not follow links, so a symbolic link whose target is gone still counts as a file
    // of the study.
    if (::lstat(name.c_str(), &st) == 0) return name;
  }
  return {};
}

std::optional<std::string> TitleValue(const std::string& text) {
  if (text.size() > static_cast<std::size_t>(kMaxTitleValueLength)) return std::nullopt;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != '.' && c != '_' &&
        c != '-' && c != '/') {
      return std::nullopt;
    }
  }
  // One blank is added where there is room for it: a text of 35 characters becomes 36, one of 36
  // stays as it is, and an empty one stays empty.
  if (text.empty() || text.size() == static_cast<std::size_t>(kMaxTitleValueLength)) return text;
  return text + " ";
}

// Builds everything in memory. The loop over the groups collects means in study.records and
// subjects in lists of their own, which are joined after it; records, ids, mean_rules and slots
// end up with one entry per record, in the same order.
Status BuildStudy(const CsvTable& table, const ImportOptions& options, ImportedStudy& study) {
  Columns col;
  if (Status s = FindColumns(table, options, col); !s) return s;
  std::map<float, Group> groups;
  int missing_cells = 0;
  if (Status s = ReadRows(table, options, col, groups, missing_cells); !s) return s;
  if (groups.empty()) return Status::Error("the file holds no data rows");

  study = ImportedStudy{};
  study.missing_cells = missing_cells;
  StudyTitle& title = study.title;
  title = BlankStudyTitle();
  // A base name standing in for the drug must pass the same check as a drug given by option.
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
  std::vector<std::string> subject_ids;
  std::vector<std::vector<int>> subject_slots;
  // Room for every record at once: a large study is not copied as it grows.
  std::size_t subject_count = 0;
  for (const auto& entry : groups) subject_count += entry.second.subjects.size();
  subjects.reserve(subject_count + groups.size());
  // The map runs in ascending order of the file's group numbers, while the records are numbered
  // from 1 without gaps: groups 5 and 10 become 1 and 2. Messages and notes keep the file's own
  // number.
  for (auto& [number, group] : groups) {
    const std::string name = MessageNumber(number);
    if (group.subjects.empty()) return Status::Error("group " + name + " has MEAN rows but no subjects");
    // The infinities make the first dose both the smallest and the largest.
    double dose_sum = 0, dose_min = INFINITY, dose_max = -INFINITY;
    std::vector<SubjectCurve> curves;
    curves.reserve(group.subjects.size());
    for (Subject& subject : group.subjects) {
      if (Status s = FinishCurve(subject, options, study.blq); !s) return s;
      if (!subject.dose) {
        return Status::Error("subject " + subject.curve.id + " has no dose in any of its rows");
      }
      dose_sum += *subject.dose;
      dose_min = std::min(dose_min, *subject.dose);
      dose_max = std::max(dose_max, *subject.dose);
      curves.push_back(std::move(subject.curve));  // the samples are held once
    }
    const double mean_dose = dose_sum / static_cast<double>(group.subjects.size());
    // Differing doses are allowed and only noted: subjects with 100 and 110 give a mean record
    // with 105, while their own records keep 100 and 110.
    if (static_cast<float>(dose_min) != static_cast<float>(dose_max)) {
      study.notes.push_back("group " + name + ": the doses differ (" + MessageNumber(dose_min) + " to " +
                            MessageNumber(dose_max) + "); its mean record has their mean " + MessageNumber(mean_dose));
    }
    GroupMean built;
    // MEAN rows in the file take precedence over a computed mean. Their slots stay empty, since no
    // subject's sample went into them, and the record's dose is still the mean of the subjects'
    // doses.
    if (group.mean) {
      BlqCounts mean_counts;  // the subjects' counts are the ones reported
      if (Status s = FinishCurve(*group.mean, options, mean_counts); !s) return s;
      built.points = group.mean->curve.samples;
      built.rule = "the file's MEAN rows";
    } else if (Status s = MeanOfSubjects(curves, name, options, col, table, built); !s) {
      return s;
    }
    const std::vector<BlqSample>& mean = built.points;
    if (built.paired_by_order) {
      study.notes.push_back("group " + name + ": no nominal times given; its mean record pairs" +
                            " the subjects' samples by order, at the mean of their actual times");
    }
    // However the mean was made, it has to fit a record before MakeRecord copies it.
    if (mean.size() > static_cast<std::size_t>(kMaxPairs)) {
      return Status::Error("group " + name + ": its mean curve has more than 30 points");
    }
    title.GroupTable[static_cast<std::size_t>(g)] = {
        static_cast<int>(group.subjects.size()), static_cast<float>(mean_dose),
        options.route == kInfusion ? group.infusion.value_or(0) : 0.0f};
    title.SubjectTotal += title.GroupTable[static_cast<std::size_t>(g)].SubjectCount;
    study.records.push_back(MakeRecord(mean, mean_dose, group, g + 1, options.route));
    study.ids.emplace_back();
    study.mean_rules.push_back(built.rule);
    // The curves were moved out of the subjects above, so samples and identifiers come from
    // curves[k] and only the dose from the subject; both lists are in order of first appearance.
    for (std::size_t k = 0; k < group.subjects.size(); ++k) {
      const Subject& s = group.subjects[k];
      subjects.push_back(MakeRecord(curves[k].samples, *s.dose, group, g + 1, options.route));
      subject_ids.push_back(curves[k].id);
      // Without slots, as with MEAN rows, the subject gets an empty list, so the lists stay in
      // step.
      subject_slots.push_back(k < built.slots.size() ? built.slots[k] : std::vector<int>{});
    }
    group.subjects = {};  // their samples are in the records now
    ++g;
  }
  // Taken before the join, while study.records holds only the means; the slots below need this
  // number. Two groups with 3 and 2 subjects give means in records 1 and 2, the first group's
  // subjects in 3 to 5 and the second's in 6 and 7.
  const std::size_t means = study.records.size();
  // The group means first, then the subjects, within the room reserved.
  subjects.insert(subjects.begin(), study.records.begin(), study.records.end());
  study.records = std::move(subjects);
  study.ids.insert(study.ids.end(), subject_ids.begin(), subject_ids.end());
  // Fills up with empty rules for the subjects, as the slots are filled with empty lists for the
  // means.
  study.mean_rules.resize(study.records.size());
  study.slots.assign(means, {});
  study.slots.insert(study.slots.end(), subject_slots.begin(), subject_slots.end());
  for (std::size_t n = 0; n < study.records.size(); ++n) study.records[n].DataNo = static_cast<int>(n + 1);
  // Refused here, before any file is written: a design the title file cannot carry.
  StudyTitle read_back;
  // The title is formatted and parsed again, so the design is tested by the rules the reader
  // itself applies.
  if (!ParseTitleFile(FormatTitleFile(title), options.base, read_back)) {
    return Status::Error(std::to_string(title.SubjectTotal) + " subjects in " +
                         std::to_string(title.GroupCount) +
                         " group(s) are more than a study's data records can number (at most " +
                         std::to_string(MaxSubjectTotal(title.GroupCount)) + ")");
  }
  return Status::Ok();
}

// The parts on missing cells and on values below the limit appear only when their counts are above
// 0; the notes follow, each on its own line.
std::string ImportSummary(const std::string& base, const ImportedStudy& study) {
  std::string text = "Study " + base + ":" + FreeNumber(static_cast<float>(study.title.GroupCount)) +
                     "group(s)," + FreeNumber(static_cast<float>(study.title.SubjectTotal)) +
                     "subject(s)," + FreeNumber(static_cast<float>(study.records.size())) +
                     "data records";
  if (study.missing_cells > 0) {
    text += "; " + std::to_string(study.missing_cells) + " row(s) with a missing time or concentration left out";
  }
  if (study.blq.Total() > 0) {
    text += "; " + std::to_string(study.blq.Total()) + " value(s) below the limit of quantification: " +
            std::to_string(study.blq.zero) + " set to 0, " + std::to_string(study.blq.dropped) +
            " dropped, " + std::to_string(study.blq.half_limit) + " set to half the limit";
  }
  text += "\n";
  for (const std::string& note : study.notes) text += note + "\n";
  return text;
}

// Expects a study that BuildStudy finished. Existing files are refused or backed up first, then
// the new ones are staged, and Commit comes last; an error on the way returns before Commit is
// reached.
Status WriteStudy(const ImportedStudy& study, const ImportOptions& options) {
  const StudyFileNames names = StudyFilesFor(options.base);
  const std::string found = ExistingStudyFile(options.base);
  const bool exists = !found.empty();
  if (exists && !options.replace) {
    return Status::Error("study " + options.base + " already exists: " + found +
                         " is there (use --replace)");
  }
  if (exists) {
    // The backup comes before anything is staged, and its failure ends the import, so data is not
    // replaced without a copy.
    if (Status backed_up = BackUpStudy(names); !backed_up) return backed_up;
  }
  // The records have a fixed length and lie end to end: record number n + 1 starts at byte n *
  // kCtRecordLength.
  std::string data(study.records.size() * kCtRecordLength, '\0');
  for (std::size_t n = 0; n < study.records.size(); ++n) {
    EncodeCtRecord(study.records[n], static_cast<int>(n + 1),
                   reinterpret_cast<std::uint8_t*>(&data[n * kCtRecordLength]));
  }
  // The title, the data and the removal of the old results land together or not at all.
  StudyChange change(options.base, exists ? "import --replace" : "import");
  // `s` carries the first failure along: the data is staged only if the title was.
  Status s = change.StageTitle(names.title, study.title);
  if (s) s = change.StageDataBytes(names.data, data);
  if (!s) return s;
  // The identifiers go with the study's files; a reader that finds them not matching the data
  // shows none.
  s = change.StageSubjectIds(SubjectIdsFileName(options.base),
                             FormatSubjectIds(study.records, study.ids) +
                                 FormatMeanRules(study.records, study.mean_rules, study.slots));
  if (!s) return s;
  // The results of the replaced data no longer belong to the study; their backup keeps them.
  if (exists) change.RemoveResults(names.results);
  return change.Commit();
}

}  // namespace felk::tool
