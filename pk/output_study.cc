#include "pk/output_study.h"

#include "engine/model_catalog.h"
#include "platform/files.h"
#include "study_files/study_names.h"

namespace felk {
namespace {

Status MissingFile(const std::string& name) {
  return Status::NotFound("File not found: " + name, name);
}

// A record of an open file that cannot be read is a damaged record to the listings.
Status RecordReadOf(Status read, int record_no) {
  if (!read && record_no >= 1 && !read.IsCorrupt()) read.kind = StatusKind::Corrupt;
  return read;
}

}  // namespace

UnitStrings DeriveUnits(const std::string& time_unit, const std::string& conc_unit,
                        const std::string& dose_unit) {
  UnitStrings u;
  u.TimeUnit = time_unit;
  u.ConcUnit = conc_unit;
  u.DoseUnit = dose_unit;
  // A shorter unit is taken whole and a longer one is cut: "microg/ml" becomes "microg", and with
  // time unit "h" the area unit reads "(microg)*h".
  u.ConcUnit6 = conc_unit.substr(0, 6);
  u.RateUnit = "1/" + time_unit;
  u.AucUnit = "(" + u.ConcUnit6 + ")*" + time_unit;
  u.VolumeUnit = "(" + dose_unit + ")/(" + u.ConcUnit6 + ")";
  u.ClearanceUnit = dose_unit + "/" + time_unit + "/(" + u.ConcUnit6 + ")";
  u.ConcRateUnit = u.ConcUnit6 + "/" + time_unit;
  return u;
}

void SetStudyFileNames(OutputStudy& study, const std::string& typed_name, bool simplified) {
  study.Simplified = simplified;
  // In simplified mode the typed name is ignored.
  const std::string base = simplified ? std::string(kSimpleBaseName) : SafeBaseName(typed_name);
  study.TitleFileName = base + ".TIT";
  study.DataFileName = base + ".INP";
  study.ResultsFileName = base + ".OUT";
}

Status ReadOutputTitle(OutputStudy& study) {
  StudyTitle title;
  // Returning here leaves the study's earlier title and units untouched.
  if (Status s = ReadTitle(study.TitleFileName, title); !s) return s;
  // Each value was stored with the blank that ended it on the input screen.
  for (TitleItem& item : title.TitleItems) {
    // Exactly one character is removed, so other trailing blanks stay.
    if (!item.value.empty()) item.value.pop_back();
  }
  study.Title = title;
  // The title must already be stored, because TitleValue reads it from the study.
  study.Units = DeriveUnits(study.TitleValue(10), study.TitleValue(8), study.TitleValue(11));
  return Status::Ok();
}

Status FixResultsLayout(OutputStudy& study) {
  ResultsRecord first;
  const Status status = ReadResults(study, 1, first).status;
  if (!status) first = ResultsRecord();
  study.FitsPerGroup = FitsPerGroupFor(first.ModelNo, study.RouteCode());
  study.PlotRowsPerModel = study.FitsPerGroup == 9 ? 66.33334f : 99.5f;
  study.Layout = MakeResultsLayout(study.Title, study.FitsPerGroup);
  const int groups = study.GroupCount();
  study.FirstSubjectRecord = (study.FitsPerGroup + 1) * groups + 1;
  study.LastSubjectMomentRecord = 2 * study.SubjectTotal() + (study.FitsPerGroup + 1) * groups;
  return status;
}

Status CheckStudyFiles(const OutputStudy& study) {
  for (const std::string* name :
       {&study.TitleFileName, &study.DataFileName, &study.ResultsFileName}) {
    if (!FileExists(ResolveNoCase(*name))) return MissingFile(*name);
  }
  return Status::Ok();
}

namespace {

// A record of the automatic regions whose data number or kind is not the one its place holds:
// it was computed before groups or subjects were appended or deleted, and its number now
// belongs to another curve.
bool Misplaced(const OutputStudy& study, int n, const ResultsRecord& r) {
  const int last = study.LastSubjectMomentRecord;
  if (last <= 0 || n > last || r.RecordNo != n) return false;
  const int groups = study.GroupCount();
  const int fits = study.FitsPerGroup * groups;
  const int first_subject = study.FirstSubjectRecord;
  const int subjects = study.SubjectTotal();
  // A fit region holds no moment record; a moment region only moment and failure records.
  const bool moments = r.AlgorithmCode == kAlgorithmMoments;
  const bool fit = r.AlgorithmCode != kAlgorithmMoments && r.AlgorithmCode != kAlgorithmFailed;
  if (n <= fits) return moments || r.DataNo != (n - 1) / study.FitsPerGroup + 1;
  if (n <= fits + groups) return fit || r.DataNo != n - fits;
  if (n < first_subject + subjects) return moments || r.DataNo != groups + n - first_subject + 1;
  return fit || r.DataNo != groups + n - first_subject - subjects + 1;
}

}  // namespace

RecordRead ReadResults(const OutputStudy& study, int record_no, ResultsRecord& record) {
  // The output program writes nothing: a missing results file is not created here.
  if (!FileExists(ResolveNoCase(study.ResultsFileName))) {
    return RecordRead::Of(MissingFile(study.ResultsFileName));
  }
  ResultsFile file;
  if (Status s = file.OpenForReading(study.ResultsFileName); !s) return RecordRead::Of(s);
  Status s = file.Read(record_no, record);
  file.Close();
  // Shown as never written rather than as the result of a curve it does not belong to.
  if (s && Misplaced(study, record_no, record)) record = ResultsRecord{};
  return RecordRead::Of(RecordReadOf(s, record_no));
}

RecordRead ReadData(const OutputStudy& study, int data_no, CtRecord& record) {
  if (!FileExists(ResolveNoCase(study.DataFileName))) {
    return RecordRead::Of(MissingFile(study.DataFileName));
  }
  DataFile file;
  if (Status s = file.OpenForReading(study.DataFileName); !s) return RecordRead::Of(s);
  Status s = file.Read(data_no, record);
  file.Close();
  return RecordRead::Of(RecordReadOf(s, data_no));
}

RecordRead LoadRecord(OutputStudy& study, int record_no) {
  if (record_no <= 0) return RecordRead::Of(Status::Error("Bad record No."));
  RecordRead loaded;
  ResultsRecord record;
  const RecordRead results = ReadResults(study, record_no, record);
  NoteDamage(loaded.damage, results);
  if (!results) record = ResultsRecord();
  CtRecord data;
  if (record.DataNo >= 1) {
    const RecordRead read = ReadData(study, record.DataNo, data);
    NoteDamage(loaded.damage, read);
    if (!read) data = CtRecord();
  }
  study.RecordNo = record_no;
  study.Record = record;
  study.Data = data;
  return loaded;
}

RecordRead LoadRecord(Platform& platform, OutputStudy& study, int record_no) {
  const RecordRead loaded = LoadRecord(study, record_no);
  if (loaded.status.IsInvalidInput()) platform.Print(loaded.status.message);
  return loaded;
}

int EvaluationRouteCode(int model_no, int title_route_code) {
  const ModelRow* row = FindModel(model_no);
  if (row == nullptr || row->EvaluationRoute == kStudyRoute) return title_route_code;
  return row->EvaluationRoute;
}

}  // namespace felk
