// Reading a study as the automatic and batch computation programs do it (each result is stored
// by StoreResultsRecord): each file is opened for one operation and closed again, and every
// failure comes back as the message the user is shown, naming the file or the record.
#pragma once

#include <string>

#include "engine/fit_workspace.h"
#include "platform/status.h"
#include "study_files/data_file.h"
#include "study_files/results_file.h"
#include "study_files/title_file.h"

namespace felk::compute {

// What every computation over a study starts from: its title and the data and results files.
struct StudyFiles {
  StudyTitle Title;
  std::string DataFile;
  std::string ResultsFile;
  // The data file read whole once by whoever runs several computations over it, or null: each
  // computation reads it for itself.
  const felk::DataFile* LoadedData = nullptr;
};

// Names the files of `study` and reads its title from `title_file`; the error names the file.
Status ReadStudyFiles(const std::string& title_file, const std::string& data_file,
                      const std::string& results_file, StudyFiles& study);

// Data record `record_no` of `data_file`. A record that is missing (beyond the end) or holds no
// points is an error naming the record and the file.
Status ReadCurveRecord(const std::string& data_file, int record_no, CtRecord& record);
// The same from a data file held open (named data_file in the messages), as a run over many
// records reads them.
Status ReadCurveRecord(const DataFile& file, const std::string& data_file, int record_no,
                       CtRecord& record);

// Record `record_no` from study.LoadedData, else from the file named study.DataFile.
Status ReadCurveRecord(const StudyFiles& study, int record_no, CtRecord& record);

// The curve of a data record into the workspace: t(0) = 0, t(1..N), C(1..N), N, Dose and
// InfusionTime.
void PutCurve(const CtRecord& record, FitWorkspace& ws);

}  // namespace felk::compute
