// A computation run writes its records into a new version of the results file, which replaces
// the file once, when the run ends: a run that is killed leaves the previous results whole,
// and no reader ever sees a file that mixes two runs.
#pragma once

#include <functional>
#include <string>

#include "platform/staged_file.h"
#include "platform/status.h"

namespace felk {

struct ResultsRecord;

// Where a run builds the new version of the results file.
enum class ResultsStaging {
  // In a temporary file beside it, each record written as it is stored: a full disk stops the
  // run at the record that could not be written (the screen programs show that moment).
  kOnDisk,
  // In memory, written out whole in one write when the run ends: no system call per record.
  kInMemory,
};

// Runs `run` with `results_file` naming the new version (a copy of the file as it was) and
// puts it in place afterwards. A run that stops with an error keeps the records it wrote before
// it, as a run always has, unless the error is the results file's own (a write that failed):
// then the file stays as it was. Returns the run's error, or else the replacement's. Runs
// inside a run (given its new version's name) write into that version: the file is replaced
// once, by the outermost run.
Status InResultsRun(std::string& results_file, const std::function<Status()>& run,
                    ResultsStaging staging = ResultsStaging::kOnDisk);

// One record stored the same way: the file is replaced by a version holding the new record.
Status StoreResultsRecordWhole(const std::string& results_file, int record_no,
                               const ResultsRecord& record);

}  // namespace felk
