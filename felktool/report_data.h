// Gathers every number of the study report from the study's files: the study, each group's
// curves, model selection and summary statistics, and the pages of the records asked for.
#pragma once

#include <climits>
#include <string>

#include "platform/status.h"
#include "report/report_model.h"

namespace felk::tool {

struct RecordRange {
  int first = 1, last = INT_MAX;
  bool Contains(int record) const { return record >= first && record <= last; }
};

// "A-B" or "N" with 1 <= A <= B; false for any other text.
bool ParseRecordRange(const std::string& text, RecordRange& range);

// Reads BASE.TIT, BASE.INP and BASE.OUT; the record pages only for the records in `range`.
Status GatherReport(const std::string& base, const RecordRange& range, report::ReportModel& model);

}  // namespace felk::tool
