// Reading a study and storing results, as the automatic and batch computation programs do it:
// each file is opened for one operation and closed again, and every failure comes back as the
// message the user is shown, naming the file or the record.
#pragma once

#include <string>

#include "engine/fit_workspace.h"
#include "platform/status.h"
#include "study_files/data_file.h"
#include "study_files/results_file.h"

namespace felk::compute {

// Data record `record_no` of `data_file`. A record that is missing (beyond the end) or holds no
// points is an error naming the record and the file.
Status ReadCurveRecord(const std::string& data_file, int record_no, CtRecord& record);
// The same from a data file held open (named data_file in the messages), as a run over many
// records reads them.
Status ReadCurveRecord(const DataFile& file, const std::string& data_file, int record_no,
                       CtRecord& record);

// The curve of a data record into the workspace: t(0) = 0, t(1..N), C(1..N), N, Dose and
// InfusionTime.
void PutCurve(const CtRecord& record, FitWorkspace& ws);

// Writes record `record_no` of `results_file` (created when missing); no other record changes.
Status StoreRecord(const std::string& results_file, int record_no, const ResultsRecord& record);
// The same into a results file held open.
Status StoreRecord(ResultsFile& file, int record_no, const ResultsRecord& record);

}  // namespace felk::compute
