// Turning a table of concentration-time rows into a study: the title, the design and the data
// records in the order the data-entry program keeps them (group means, then the subjects group
// after group), and the subjects' own identifiers beside them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"
#include "study_files/study_files.h"
#include "felktool/blq_rule.h"
#include "felktool/csv_table.h"

namespace felk::tool {

struct ImportOptions {
  std::string base;        // the study's base name (already safe)
  int route = -1;          // 0 iv, 1 infusion, 2 oral
  std::string time_unit = "h";
  std::string conc_unit = "mg/L";
  std::string dose_unit = "mg";
  std::string drug;        // title item 1; the base name when empty
  bool replace = false;
  // For files without a DOSE column (CDISC SDTM PC files carry neither dose nor group).
  std::optional<float> dose;
  std::string group_column;
  // Concentrations below the limit of quantification: cells such as "<0.05" or "BLQ", and,
  // with `lloq`, numbers below it.
  std::optional<double> lloq;
  BlqRule blq;
  // The subjects' samples are assigned in order to these for the group mean curves only.
  std::vector<double> nominal_times;
};

struct ImportedStudy {
  StudyTitle title;
  std::vector<CtRecord> records;  // record n is records[n - 1]
  std::vector<std::string> ids;   // ids[n - 1] of record n; empty for the group means
  int missing_cells = 0;          // rows left out for an empty time or concentration
  BlqCounts blq;
  std::vector<std::string> notes;  // said after the summary line
  std::vector<std::string> mean_rules;      // [n - 1]: how mean record n was made
  std::vector<std::vector<int>> slots;      // [n - 1]: the mean point of each sample of subject n
};

// Checks every row and builds the study; the first fault gives an error with its line number
// and reason, and nothing is built.
Status BuildStudy(const CsvTable& table, const ImportOptions& options, ImportedStudy& study);

// Writes BASE.INP, BASE.TIT and the identifiers BASE.IDS, each replaced as a whole. An
// existing study (any one of its files) is refused unless `replace`; then its files are first copied to the backups
// BASE.tio, BASE.ino and BASE.ouo, and its results file, which belongs to the old data, is
// removed after its backup.
Status WriteStudy(const ImportedStudy& study, const ImportOptions& options);

// The first of BASE.TIT, .INP, .OUT and .IDS that is there (in any letter case), or empty.
std::string ExistingStudyFile(const std::string& base);

// "Study BASE: 1 group(s), 12 subject(s), 13 data records; ..." with the rows left out, the
// values below the limit and the notes, one per line.
std::string ImportSummary(const std::string& base, const ImportedStudy& study);

// A title value as the data-entry screen stores it: at most 36 characters of letters, digits,
// blank, point, underscore, hyphen and slash, with the blank that ended it.
std::optional<std::string> TitleValue(const std::string& text);

}  // namespace felk::tool
