// The study as the output program holds it: file names, the eleven title descriptors without
// their ending blank, the design, the unit strings, the results-file layout and the record
// being shown with its data record.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/status.h"
#include "study_files/data_file.h"
#include "study_files/results_file.h"
#include "study_files/title_file.h"

namespace felk {

struct UnitStrings {
  std::string TimeUnit, ConcUnit, DoseUnit;  // title values 10, 8, 11
  std::string ConcUnit6;                     // first 6 characters of ConcUnit
  std::string RateUnit;                      // "1/" + TimeUnit
  std::string AucUnit;                       // "(" + ConcUnit6 + ")*" + TimeUnit
  std::string VolumeUnit;                    // "(" + DoseUnit + ")/(" + ConcUnit6 + ")"
  std::string ClearanceUnit;                 // DoseUnit + "/" + TimeUnit + "/(" + ConcUnit6 + ")"
  std::string ConcRateUnit;                  // ConcUnit6 + "/" + TimeUnit
};
UnitStrings DeriveUnits(const std::string& time_unit, const std::string& conc_unit,
                        const std::string& dose_unit);

struct OutputStudy {
  bool Simplified = false;
  std::string TitleFileName, DataFileName, ResultsFileName;

  StudyTitle Title;  // values cut by their ending blank
  UnitStrings Units;

  ResultsLayout Layout;
  int FitsPerGroup = 9;
  float PlotRowsPerModel = 66.33334f;
  int FirstSubjectRecord = 0;
  int LastSubjectMomentRecord = 0;

  float Ln2 = 0.6931472f;
  float Ln10 = 2.302585f;

  // The record being shown and the data record it refers to.
  int RecordNo = 0;
  ResultsRecord Record;
  CtRecord Data;

  const std::string& TitleLabel(int k) const { return Title.TitleItems[k - 1].label; }  // 1..11
  const std::string& TitleValue(int k) const { return Title.TitleItems[k - 1].value; }  // 1..11
  int RouteCode() const { return Title.RouteCode; }
  int GroupCount() const { return Title.GroupCount; }
  int SubjectTotal() const { return Title.SubjectTotal; }
  int SubjectCount(int group) const { return Title.GroupTable[group - 1].SubjectCount; }
  // Data numbers above GroupCount are subjects: subject DataNo - GroupCount.
  bool IsSubjectData(int data_no) const { return data_no > Title.GroupCount; }
};

// "SIMPLE.TIT", ... or the typed base name (made safe) with ".TIT", ".INP", ".OUT".
void SetStudyFileNames(OutputStudy& study, const std::string& typed_name, bool simplified);

// Reads the title file: descriptors cut by their ending blank, units derived.
Status ReadOutputTitle(OutputStudy& study);
// Reads results record 1 and fixes FitsPerGroup, PlotRowsPerModel, FirstSubjectRecord,
// LastSubjectMomentRecord from it and the design.
Status FixResultsLayout(OutputStudy& study);
// The first of the three study files that does not exist, as a message naming it.
Status CheckStudyFiles(const OutputStudy& study);

// What a read met. `status` fails for a missing or unopenable file and for a damaged record;
// `damage` is the status of a damaged record (IsCorrupt(); its message names the file and the
// record), which a listing treats as empty and names when it ends, and ok otherwise.
struct RecordRead {
  Status status;
  Status damage;
  explicit operator bool() const { return status.ok; }
  static RecordRead Of(const Status& read) {
    return {read, read.IsCorrupt() ? read : Status::Ok()};
  }
};

// Keeps the first damage a listing meets: later ones are not shown.
inline void NoteDamage(Status& first, const Status& damage) {
  if (first.ok && !damage.ok) first = damage;
}
inline void NoteDamage(Status& first, const RecordRead& read) { NoteDamage(first, read.damage); }

// Plain reads (files opened for the read and closed again). A missing file is an error; a
// record beyond the end is a zero record.
RecordRead ReadResults(const OutputStudy& study, int record_no, ResultsRecord& record);
RecordRead ReadData(const OutputStudy& study, int data_no, CtRecord& record);

// Reads results record `record_no` into study.Record and its data record into study.Data.
// Record 0 is refused: both are left as they were and the status fails (invalid input, "Bad
// record No."). A record that cannot be read is taken as empty (zero record); a damaged one is
// named in `damage`.
RecordRead LoadRecord(OutputStudy& study, int record_no);
// The same for the output program's screens, which show the refusal where the cursor is.
RecordRead LoadRecord(Platform& platform, OutputStudy& study, int record_no);

// The route code the curve evaluation uses for a model: 0 for models 3 and 10, 1 for 5 and 11,
// 2 for 6 to 9 and 12, the title file's route for models 1, 2 and 4.
int EvaluationRouteCode(int model_no, int title_route_code);

}  // namespace felk
