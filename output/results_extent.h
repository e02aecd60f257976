// How far a study's results file reaches: whether it holds anything to show at all, and
// whether a record range lies wholly beyond its last record.
#pragma once

#include <string>

#include "pk/output_study.h"
#include "output/screen_parts.h"
#include "platform/platform.h"
#include "platform/status.h"

namespace felk {

// Records in the results file; 0 when it is missing or cannot be opened.
long ResultsRecordCount(const OutputStudy& study);
// "No results in NAME.OUT: compute the study first" when the results file is missing or
// empty.
Status CheckResultsPresent(const OutputStudy& study);
// When every record of the range (first up to last, and always first) lies beyond the last
// record of the results file: one message box saying so, and true.
bool ReportRangeBeyondResults(Platform& platform, const OutputStudy& study,
                              const RecordRange& range);

}  // namespace felk
