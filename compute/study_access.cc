/*
 * Reads a study's title and data records and lays out a record's curve in the workspace. The
 * ReadCurveRecord overloads all end in the one that takes an open DataFile, so a record is judged
 * alike whether the data was loaded beforehand or is opened for this one read.
 */
#include "compute/study_access.h"

namespace felk::compute {

Status ReadStudyFiles(const std::string& title_file, const std::string& data_file,
                      const std::string& results_file, StudyFiles& study) {
  study.DataFile = data_file;
  study.ResultsFile = results_file;
  return ReadTitle(title_file, study.Title);
}

Status ReadCurveRecord(const std::string& data_file, int record_no, CtRecord& record) {
  DataFile file;
  if (Status opened = file.OpenForReading(data_file); !opened) return opened;
  Status read = ReadCurveRecord(file, data_file, record_no, record);
  file.Close();
  return read;
}

Status ReadCurveRecord(const DataFile& file, const std::string& data_file, int record_no,
                       CtRecord& record) {
  const long records = file.RecordCount();
  Status read = file.Read(record_no, record);
  if (!read) return read;
  // A read that succeeds is not enough: a number past the end or a record without points also
  // becomes an error.
  if (record_no > records || record.PairCount <= 0) {
    return Status::NotFound("No data in record " + std::to_string(record_no) + " of " + data_file,
                            data_file);
  }
  return Status::Ok();
}

Status ReadCurveRecord(const StudyFiles& study, int record_no, CtRecord& record) {
  return study.LoadedData != nullptr
             ? ReadCurveRecord(*study.LoadedData, study.DataFile, record_no, record)
             : ReadCurveRecord(study.DataFile, record_no, record);
}

void PutCurve(const CtRecord& record, FitWorkspace& ws) {
  ws.PairCount = record.PairCount;
  ws.Dose = record.Dose;
  ws.InfusionTime = record.InfusionTime;
  // Clearing removes points left from a longer curve and keeps index 0 at 0. With 3 pairs,
  // record.Times[0..2] go to ws.Times[1..3].
  ws.Times.fill(0);
  ws.Concentrations.fill(0);
  for (int k = 1; k <= record.PairCount; ++k) {
    ws.Times[k] = record.Times[k - 1];
    ws.Concentrations[k] = record.Concentrations[k - 1];
  }
}

}  // namespace felk::compute
