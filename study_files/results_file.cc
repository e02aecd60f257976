/*
 * Converts fit results between a ResultsRecord and its fixed-length bytes, guards reading and
 * writing of those records, and works out which record number belongs to which fit. ResultsFile
 * passes raw bytes to its RecordFile and runs them through the encoder and decoder, so one of the
 * open calls must come first; it also sets the name used in error messages. Record numbers come
 * from a ResultsLayout, built from the study title and the number of fits per group. That number
 * depends on the model in record 1, so an existing file is asked for its layout before other
 * records are located.
 */
#include "study_files/results_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "codes/study_codes.h"
#include "engine/model_catalog.h"
#include "study_files/binary_coding.h"
#include "study_files/title_file.h"

namespace felk {
namespace {

// Bounds every loop over the parameter pairs, so a damaged count cannot index outside the arrays:
// -1 gives 0, and a count above the limit gives the limit.
int StoredPairs(int param_count) { return std::clamp(param_count, 0, kResultsParamPairs); }

}  // namespace

// The number stored is the argument record_no; record.RecordNo is ignored. IsEmpty later compares
// the stored number with the record's position.
void EncodeResultsRecord(const ResultsRecord& record, int record_no, std::uint8_t* bytes) {
  namespace o = results_offset;
  // Pairs beyond the count and bytes no field covers are written as zeros, not as leftovers of the
  // caller's buffer.
  std::memset(bytes, 0, kResultsRecordLength);
  const int pairs = StoredPairs(record.ParamCount);
  PutInt16LE(bytes + o::kRecordNo, record_no);
  PutInt16LE(bytes + o::kDataNo, record.DataNo);
  PutInt16LE(bytes + o::kAlgorithmCode, record.AlgorithmCode);
  PutInt16LE(bytes + o::kWeightCode, record.WeightCode);
  PutInt16LE(bytes + o::kCompartmentCount, record.CompartmentCount);
  PutMbf(bytes + o::kWss, record.Wss);
  PutMbf(bytes + o::kCorrelationR, record.CorrelationR);
  PutMbf(bytes + o::kRSquare, record.RSquare);
  PutMbf(bytes + o::kGoodnessOfFit, record.GoodnessOfFit);
  PutMbf(bytes + o::kMaxAbsError, record.MaxAbsError);
  PutMbf(bytes + o::kAic, record.Aic);
  PutMbf(bytes + o::kConvergentPrecision, record.ConvergentPrecision);
  PutInt16LE(bytes + o::kModelNo, record.ModelNo);
  PutInt16LE(bytes + o::kParamCount, pairs);
  PutMbf(bytes + o::kMaxRelErrorPct, record.MaxRelErrorPct);
  for (int k = 0; k < pairs; ++k) {
    // Each pair takes 8 bytes, the parameter and then its standard error: k = 2 puts them at
    // kParams + 16 and kParams + 20.
    std::uint8_t* pair = bytes + o::kParams + 8 * k;
    PutMbf(pair, record.Params[static_cast<std::size_t>(k)]);
    PutMbf(pair + 4, record.StdErrors[static_cast<std::size_t>(k)]);
  }
}

// ParamCount is kept exactly as read, even out of range, so that ResultsRecordDamaged can still
// detect it; only the loop over the pairs uses the clamped count.
void DecodeResultsRecord(const std::uint8_t* bytes, ResultsRecord& record) {
  namespace o = results_offset;
  record = ResultsRecord{};
  record.RecordNo = GetInt16LE(bytes + o::kRecordNo);
  record.DataNo = GetInt16LE(bytes + o::kDataNo);
  record.AlgorithmCode = GetInt16LE(bytes + o::kAlgorithmCode);
  record.WeightCode = GetInt16LE(bytes + o::kWeightCode);
  record.CompartmentCount = GetInt16LE(bytes + o::kCompartmentCount);
  record.Wss = GetMbf(bytes + o::kWss);
  record.CorrelationR = GetMbf(bytes + o::kCorrelationR);
  record.RSquare = GetMbf(bytes + o::kRSquare);
  record.GoodnessOfFit = GetMbf(bytes + o::kGoodnessOfFit);
  record.MaxAbsError = GetMbf(bytes + o::kMaxAbsError);
  record.Aic = GetMbf(bytes + o::kAic);
  record.ConvergentPrecision = GetMbf(bytes + o::kConvergentPrecision);
  record.ModelNo = GetInt16LE(bytes + o::kModelNo);
  record.ParamCount = GetInt16LE(bytes + o::kParamCount);
  record.MaxRelErrorPct = GetMbf(bytes + o::kMaxRelErrorPct);
  const int pairs = StoredPairs(record.ParamCount);
  for (int k = 0; k < pairs; ++k) {
    const std::uint8_t* pair = bytes + o::kParams + 8 * k;
    record.Params[static_cast<std::size_t>(k)] = GetMbf(pair);
    record.StdErrors[static_cast<std::size_t>(k)] = GetMbf(pair + 4);
  }
}

bool ResultsRecordDamaged(const ResultsRecord& record) {
  return record.ParamCount < 0 || record.ParamCount > kResultsParamPairs;
}

// Looks only at the pairs ParamCount covers; a NaN in an unused slot does not count, as it would
// not be stored. Write does not make this test.
bool ResultsRecordFinite(const ResultsRecord& record) {
  const float statistics[] = {record.Wss,
                              record.CorrelationR,
                              record.RSquare,
                              record.GoodnessOfFit,
                              record.MaxAbsError,
                              record.Aic,
                              record.ConvergentPrecision,
                              record.MaxRelErrorPct};
  for (float value : statistics) {
    if (!std::isfinite(value)) return false;
  }
  const int pairs = StoredPairs(record.ParamCount);
  for (int k = 0; k < pairs; ++k) {
    if (!std::isfinite(record.Params[static_cast<std::size_t>(k)]) ||
        !std::isfinite(record.StdErrors[static_cast<std::size_t>(k)])) {
      return false;
    }
  }
  return true;
}

Status ResultsFile::Open(const std::string& file_name) {
  name_ = ShownName(file_name);  // a new version being written is named as the file
  return file_.Open(file_name, kResultsRecordLength, /*create=*/true);
}

Status ResultsFile::OpenForReading(const std::string& file_name) {
  name_ = ShownName(file_name);  // a new version being written is named as the file
  return file_.OpenReadOnly(file_name, kResultsRecordLength);
}

Status ResultsFile::Read(int record_no, ResultsRecord& record) const {
  if (record_no < 1) return Status::Error(kBadRecordNo);
  std::uint8_t bytes[kResultsRecordLength];
  Status status = file_.Read(record_no, bytes);
  if (!status) return status;
  // Decoded into a local first, so the caller's record keeps its values on any error.
  ResultsRecord read;
  DecodeResultsRecord(bytes, read);
  if (ResultsRecordDamaged(read) || file_.CutShort(record_no)) {
    return Status::Corrupt("Record " + std::to_string(record_no) + " of " + name_ + " is damaged",
                           name_);
  }
  record = read;
  return Status::Ok();
}

Status ResultsFile::Write(int record_no, const ResultsRecord& record) {
  if (record_no < 1) return Status::Error(kBadRecordNo);
  // Checked before encoding, because the encoder would clamp a bad count and store it as a
  // plausible one.
  if (ResultsRecordDamaged(record)) {
    return Status::Error("Cannot write record " + std::to_string(record_no) + " of " + name_ +
                         ": ParamCount outside 0-6",
                         StatusKind::InvalidInput, name_);
  }
  std::uint8_t bytes[kResultsRecordLength];
  EncodeResultsRecord(record, record_no, bytes);
  return file_.Write(record_no, bytes);
}

// Unlike Read, this reports no errors: a failed read is treated as a zero record and a damaged one
// as empty. For record_no >= 1 `record` is overwritten whatever the answer.
bool ResultsFile::IsEmpty(int record_no, ResultsRecord& record) const {
  if (record_no < 1) return true;
  std::uint8_t bytes[kResultsRecordLength];
  const bool beyond_end = record_no > file_.RecordCount();
  if (!file_.Read(record_no, bytes)) std::memset(bytes, 0, sizeof bytes);
  DecodeResultsRecord(bytes, record);
  if (ResultsRecordDamaged(record)) {
    // Lets a caller loop over ParamCount without leaving the arrays.
    record.ParamCount = 0;
    return true;
  }
  // A zero record holds number 0, which never equals a record_no of 1 or more, so gaps in the file
  // count as empty.
  return beyond_end || record.RecordNo != record_no || !record.HasResult();
}

// With 6 fits per group and 2 models per weight, group 2, weight 3, compartments 1 is record 6 + 4
// + 1 = 11.
int ResultsLayout::MeanFitRecord(int group, int weight, int compartments) const {
  return (group - 1) * FitsPerGroup + (weight - 1) * ModelsPerWeight + compartments;
}

int ResultsLayout::MeanMomentRecord(int group) const { return FitsPerGroup * GroupCount + group; }

// With 6 fits per group and groups of 3 and 4 subjects, FirstSubjectRecord is 15, so subject 1 of
// group 2 is record 14 + 3 + 1 = 18. Its moment record lies SubjectTotal further on, at 25.
int ResultsLayout::SubjectFitRecord(int group, int subject) const {
  int before = 0;  // subjects of the groups before `group`
  for (int g = 1; g < group && g <= kMaxGroups; ++g) {
    before += SubjectCounts[static_cast<std::size_t>(g - 1)];
  }
  return FirstSubjectRecord - 1 + before + subject;
}

int ResultsLayout::SubjectMomentRecord(int group, int subject) const {
  return SubjectFitRecord(group, subject) + SubjectTotal;
}

// The model decides first, since a Michaelis-Menten fit has its own layout whatever the route;
// other models in the catalog's range take the count of the route's first linear model.
int FitsPerGroupFor(int model_no, int route_code) {
  if (const ModelRow* row = FindModel(model_no); row && row->Kind == Kinetics::MichaelisMenten) {
    return row->FitsPerGroup;
  }
  // A damaged first record with a number beyond the last model is read with the
  // Michaelis-Menten layout, as files written so far are.
  if (model_no > static_cast<int>(kModelCatalog.size())) return 3;
  const RouteModels linear = LinearModelsOfRoute(route_code);
  if (linear.Count == 0) return 6;  // an unknown route: as the routes with two linear models
  return FindModel(linear.Models[0])->FitsPerGroup;
}

ResultsLayout MakeResultsLayout(const StudyTitle& title, int fits_per_group) {
  ResultsLayout layout;
  layout.FitsPerGroup = fits_per_group;
  // A group's fits are divided evenly among three weights: 6 fits give 2 models per weight, 3 give
  // 1.
  layout.ModelsPerWeight = fits_per_group / 3;
  layout.GroupCount = title.GroupCount;
  layout.SubjectTotal = 0;
  for (int g = 0; g < title.GroupCount && g < kMaxGroups; ++g) {
    const int count = title.GroupTable[static_cast<std::size_t>(g)].SubjectCount;
    layout.SubjectCounts[static_cast<std::size_t>(g)] = count;
    layout.SubjectTotal += count;
  }
  // The + 1 is each group's mean moment record, and the factor 2 below covers a fit and a moment
  // record per subject. Two groups with 6 fits and 7 subjects in all use records 1-14 for means
  // and 15-28 for subjects.
  layout.FirstSubjectRecord = (fits_per_group + 1) * layout.GroupCount + 1;
  layout.LastAutoRecord = (fits_per_group + 1) * layout.GroupCount + 2 * layout.SubjectTotal;
  return layout;
}

ResultsLayout ReadResultsLayout(const ResultsFile& file, const StudyTitle& title) {
  ResultsRecord first;
  // If record 1 cannot be read, a default record stands in and the layout is still built.
  if (!file.Read(1, first)) first = ResultsRecord{};
  return MakeResultsLayout(title, FitsPerGroupFor(first.ModelNo, title.RouteCode));
}

Status StoreResultsRecord(const std::string& file_name, int record_no,
                          const ResultsRecord& record) {
  // Refused before Open, which would otherwise create the file for a write that cannot happen.
  if (record_no < 1) return Status::Error(kBadRecordNo);
  ResultsFile file;
  Status status = file.Open(file_name);
  if (status) status = file.Write(record_no, record);
  file.Close();
  return status;
}

}  // namespace felk
