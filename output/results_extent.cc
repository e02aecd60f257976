/*
 * Counts the records of a study's results file and decides from the count whether there is
 * anything to show. The count is taken afresh on each call, with the file opened and closed again,
 * and the other two functions go by it.
 */
#include "output/results_extent.h"

#include <algorithm>

#include "output/listings.h"
#include "platform/files.h"

namespace felk {

long ResultsRecordCount(const OutputStudy& study) {
  const std::string name = ResolveNoCase(study.ResultsFileName);
  if (!FileExists(name)) return 0;
  ResultsFile file;
  if (!file.OpenForReading(name)) return 0;
  const long count = file.RecordCount();
  file.Close();
  return count;
}

Status CheckResultsPresent(const OutputStudy& study) {
  if (ResultsRecordCount(study) > 0) return Status::Ok();
  return Status::NotFound("No results in " + study.ResultsFileName + ": compute the study first",
                          study.ResultsFileName);
}

bool ReportRangeBeyondResults(Platform& platform, const OutputStudy& study,
                              const RecordRange& range) {
  const long count = ResultsRecordCount(study);
  // Only the first record decides: with 8 records, 7 to 12 passes and 9 to 12 is reported. A
  // missing file counts 0, so even record 1 is beyond it.
  if (range.first <= count) return false;
  // A last below first falls back to first: 12 to 5 is reported as record 12 alone.
  const int last = std::max(range.first, range.last);
  const std::string records = last > range.first ? "Records " + std::to_string(range.first) +
                                                       " to " + std::to_string(last) + " are"
                                                 : "Record " + std::to_string(range.first) + " is";
  ShowOutputMessage(platform, records + " beyond the end of " + study.ResultsFileName +
                                  ", which holds " + std::to_string(count) + " records");
  return true;
}

}  // namespace felk
