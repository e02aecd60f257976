// Every written results record of a study decoded, with what the output program derives from
// it and a second, model-free analysis of its data record: as a wide CSV (one row per record,
// numeric columns holding numbers only and the reasons for empty cells in columns of their
// own), a long CSV in the style of CDISC PP (one row per record and parameter), or JSON
// (numbers or null, a `reasons` object per record, the study's title and design).
#pragma once

#include <ostream>
#include <string>

#include "platform/status.h"
#include "felktool/export_format.h"
#include "felktool/export_values.h"

namespace felk::tool {

enum class ExportFormat { Csv, Json };
enum class ExportLayout { Wide, Long };

struct ExportOptions {
  ExportFormat format = ExportFormat::Csv;
  ExportLayout layout = ExportLayout::Wide;  // CSV only
  ExportSettings settings;
  CsvCells cells = CsvCells::kGuarded;  // CSV only
};

Status ExportResults(const std::string& base, const ExportOptions& options, std::ostream& out);

// The exported records of a study, for the exports, the summary and reports.
struct ExportedStudy {
  OutputStudy study;
  std::vector<ExportRecord> records;
};
Status ReadExportedStudy(const std::string& base, const ExportSettings& settings, ExportedStudy& exported);

}  // namespace felk::tool
