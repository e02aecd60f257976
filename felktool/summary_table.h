// Descriptive statistics per dosage group and parameter over the group's subjects: the
// non-compartmental values of every subject's data (computed or not) and, where the study
// has subject fits and moments, the package's own parameters.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/status.h"
#include "felktool/export_values.h"

namespace felk::tool {

struct SummaryStats {
  int n = 0;
  std::optional<double> mean, sd, cv_pct, geometric_mean, geometric_cv_pct, median, min, max;
};

// SD with n - 1; CV% = SD / mean x 100; the geometric values only when every value is above 0,
// geometric CV% = sqrt(exp(SD of ln^2) - 1) x 100.
SummaryStats Describe(std::vector<double> values);

struct SummaryRow {
  int group = 0;
  std::string category, parameter, unit;
  SummaryStats stats;
};

Status SummariseStudy(const std::string& base, const ExportSettings& settings,
                      std::vector<SummaryRow>& rows);

void WriteSummaryText(const std::vector<SummaryRow>& rows, std::ostream& out);
void WriteSummaryCsv(const std::vector<SummaryRow>& rows, std::ostream& out);

}  // namespace felk::tool
