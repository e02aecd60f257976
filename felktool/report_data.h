// Gathers every number of the study report from the study's files: the study, each group's
// curves, model selection and summary statistics, and the pages of the records asked for.
#pragma once

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "platform/status.h"
#include "pk/regimen.h"
#include "report/report_model.h"

namespace felk::tool {

struct RecordRange {
  int first = 1, last = INT_MAX;
  bool Contains(int record) const { return record >= first && record <= last; }
};

// "A-B" or "N" with 1 <= A <= B; false for any other text.
bool ParseRecordRange(const std::string& text, RecordRange& range);

// The record pages handed over a few at a time; they are not kept.
using RecordPages = std::function<void(const std::vector<report::RecordSection>&)>;

// Reads BASE.TIT, BASE.INP and BASE.OUT; the record pages only for the records in `range`.
// The study, the groups and which records get a page (shown_records, records_left_out) come
// first; then the pages, into model.records, or through `pages` when it is given. With a
// `regimen`, every fit record in `range` also gets its part of the regimen page.
Status GatherReport(const std::string& base, const RecordRange& range, report::ReportModel& model,
                    const RecordPages& pages = {}, const RegimenRequest* regimen = nullptr);

}  // namespace felk::tool
