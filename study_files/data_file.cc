/*
 * Converts one concentration-time record between its struct and a fixed-length byte image, and
 * reads and writes such images by record number, counted from 1. A write checks the pair count,
 * encodes and hands the bytes to the record file; a read fetches the bytes, decodes them and then
 * checks for damage. An open or load call must come first, as it also sets the name that the error
 * messages show.
 */
#include "study_files/data_file.h"

#include <algorithm>
#include <cstring>

#include "study_files/binary_coding.h"
#include "study_files/title_file.h"

namespace felk {

void EncodeCtRecord(const CtRecord& record, int record_no, std::uint8_t* bytes) {
  // Clearing first leaves the slots after the last pair as zero bytes, which decode as 0.
  std::memset(bytes, 0, kCtRecordLength);
  const int pairs = std::clamp(record.PairCount, 0, kMaxPairs);
  // The number stored is the position being written, not record.DataNo, so a record copied to
  // another place is renumbered.
  PutInt16LE(bytes + ct_offset::kDataNo, record_no);
  PutInt16LE(bytes + ct_offset::kRouteCode, record.RouteCode);
  PutInt16LE(bytes + ct_offset::kGroupSubjectCount, record.GroupSubjectCount);
  PutMbf(bytes + ct_offset::kDose, record.Dose);
  PutInt16LE(bytes + ct_offset::kGroupNo, record.GroupNo);
  PutMbf(bytes + ct_offset::kInfusionTime, record.InfusionTime);
  PutInt16LE(bytes + ct_offset::kPairCount, pairs);
  for (int k = 0; k < pairs; ++k) {
    // Each pair takes 8 bytes, time first: for k = 2 the time is at kPairs + 16 and the
    // concentration at kPairs + 20.
    std::uint8_t* pair = bytes + ct_offset::kPairs + 8 * k;
    PutMbf(pair, record.Times[static_cast<std::size_t>(k)]);
    PutMbf(pair + 4, record.Concentrations[static_cast<std::size_t>(k)]);
  }
}

void DecodeCtRecord(const std::uint8_t* bytes, CtRecord& record) {
  record = CtRecord{};
  record.DataNo = GetInt16LE(bytes + ct_offset::kDataNo);
  record.RouteCode = GetInt16LE(bytes + ct_offset::kRouteCode);
  record.GroupSubjectCount = GetInt16LE(bytes + ct_offset::kGroupSubjectCount);
  record.Dose = GetMbf(bytes + ct_offset::kDose);
  record.GroupNo = GetInt16LE(bytes + ct_offset::kGroupNo);
  record.InfusionTime = GetMbf(bytes + ct_offset::kInfusionTime);
  // The count is kept as read, even out of range, so that CtRecordDamaged can still see it; only
  // the loop below uses the clamped one.
  record.PairCount = GetInt16LE(bytes + ct_offset::kPairCount);
  const int pairs = std::clamp(record.PairCount, 0, kMaxPairs);
  for (int k = 0; k < pairs; ++k) {
    const std::uint8_t* pair = bytes + ct_offset::kPairs + 8 * k;
    record.Times[static_cast<std::size_t>(k)] = GetMbf(pair);
    record.Concentrations[static_cast<std::size_t>(k)] = GetMbf(pair + 4);
  }
}

bool CtRecordDamaged(const CtRecord& record) {
  return record.PairCount < 0 || record.PairCount > kMaxPairs;
}

Status DataFile::Open(const std::string& file_name, bool create) {
  name_ = ShownName(file_name);  // a new version being written is named as the file
  return file_.Open(file_name, kCtRecordLength, create);
}

Status DataFile::OpenForReading(const std::string& file_name) {
  name_ = ShownName(file_name);  // a new version being written is named as the file
  return file_.OpenReadOnly(file_name, kCtRecordLength);
}

Status DataFile::LoadForReading(const std::string& file_name) {
  name_ = ShownName(file_name);
  return file_.LoadReadOnly(file_name, kCtRecordLength);
}

Status DataFile::Read(int record_no, CtRecord& record) const {
  if (record_no < 1) return Status::Error(kBadSubjectNo);
  std::uint8_t bytes[kCtRecordLength];
  Status status = file_.Read(record_no, bytes);
  if (!status) return status;
  // Decoding into a local leaves the caller's record untouched when the read fails.
  CtRecord read;
  DecodeCtRecord(bytes, read);
  if (CtRecordDamaged(read) || file_.CutShort(record_no)) {
    return Status::Corrupt("Record " + std::to_string(record_no) + " of " + name_ + " is damaged",
                           name_);
  }
  record = read;
  return Status::Ok();
}

Status DataFile::Write(int record_no, const CtRecord& record) {
  if (record_no < 1) return Status::Error(kBadSubjectNo);
  // This must precede encoding, which would clamp a bad count and silently store a changed record.
  if (CtRecordDamaged(record)) {
    return Status::Error("Cannot write record " + std::to_string(record_no) + " of " + name_ +
                         ": PairCount outside 0-30",
                         StatusKind::InvalidInput, name_);
  }
  std::uint8_t bytes[kCtRecordLength];
  EncodeCtRecord(record, record_no, bytes);
  return file_.Write(record_no, bytes);
}

Status LoadCtRecord(const std::string& file_name, int record_no, CtRecord& record) {
  if (record_no < 1) return Status::Error(kBadSubjectNo);
  DataFile file;
  Status status = file.OpenForReading(file_name);
  if (!status) return status;
  status = file.Read(record_no, record);
  file.Close();
  return status;
}

int SubjectDataRecord(const StudyTitle& title, int group, int subject) {
  // Subject records follow the first GroupCount records, group after group. With 2 groups, the
  // first of 3 subjects, subject 1 of group 2 is at 2 + 3 + 1 = 6.
  int record = title.GroupCount;
  for (int g = 1; g < group && g <= kMaxGroups; ++g) {
    record += title.GroupTable[static_cast<std::size_t>(g - 1)].SubjectCount;
  }
  return record + subject;
}

}  // namespace felk
