// Turning a table of concentration-time rows into a study: the title, the design and the data
// records in the order the data-entry program keeps them (group means, then the subjects group
// after group).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"
#include "study_files/study_files.h"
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
  // CDISC SDTM PC files carry neither the dose nor the group.
  std::optional<float> dose;
  std::string group_column;
};

struct ImportedStudy {
  StudyTitle title;
  std::vector<CtRecord> records;  // record n is records[n - 1]
};

// Checks every row and builds the study; the first fault gives an error with its line number
// and reason, and nothing is built.
Status BuildStudy(const CsvTable& table, const ImportOptions& options, ImportedStudy& study);

// Writes BASE.TIT and BASE.INP, each replaced as a whole. An existing study is refused unless
// `replace`; then its files are first copied to the backups BASE.tio, BASE.ino and BASE.ouo,
// and its results file, which belongs to the old data, is removed after its backup.
Status WriteStudy(const ImportedStudy& study, const ImportOptions& options);

// A title value as the data-entry screen stores it: at most 36 characters of letters, digits,
// blank, point, underscore, hyphen and slash, with the blank that ended it.
std::optional<std::string> TitleValue(const std::string& text);

}  // namespace felk::tool
