// The concentration-time data file "BASE.INP": 300-byte records, record n at 300 * (n - 1).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "platform/status.h"

namespace felk {

struct StudyTitle;

constexpr int kCtRecordLength = 300;
constexpr int kMaxPairs = 30;

// Offsets of the record, written once here for reader and writer.
namespace ct_offset {
constexpr int kDataNo = 0;             // int16
constexpr int kRouteCode = 2;          // int16
constexpr int kGroupSubjectCount = 4;  // int16
constexpr int kDose = 6;               // MBF
constexpr int kGroupNo = 10;           // int16
constexpr int kInfusionTime = 12;      // MBF
constexpr int kPairCount = 16;         // int16
constexpr int kPairs = 18;             // t(k) at 18 + 8(k-1), c(k) at 22 + 8(k-1)
}  // namespace ct_offset

struct CtRecord {
  int DataNo = 0;
  int RouteCode = 0;
  int GroupSubjectCount = 0;
  float Dose = 0;
  int GroupNo = 0;
  float InfusionTime = 0;
  int PairCount = 0;                              // 0 marks a record without data
  std::array<float, kMaxPairs> Times{};           // Times[k - 1] is t(k)
  std::array<float, kMaxPairs> Concentrations{};  // Concentrations[k - 1] is c(k)
};

void EncodeCtRecord(const CtRecord& record, int record_no, std::uint8_t* bytes);  // 300 bytes
// Decodes; pairs beyond PairCount are left 0. A PairCount outside 0-30 is returned as read:
// callers check it with CtRecordDamaged.
void DecodeCtRecord(const std::uint8_t* bytes, CtRecord& record);
bool CtRecordDamaged(const CtRecord& record);  // PairCount < 0 or > 30

// Shown by the computation programs when asked for data record 0.
constexpr const char* kBadSubjectNo = "Bad Subject no.";

class DataFile {
 public:
  // Opens "BASE.INP" (matched ignoring case), creating it when `create`.
  Status Open(const std::string& file_name, bool create = false);
  // Opens for reading only: a study in a read-only folder can still be read.
  Status OpenForReading(const std::string& file_name);
  // The same, reading the whole file at once: a run over many records reads it once.
  Status LoadForReading(const std::string& file_name);
  void Close() { file_.Close(); }
  // Record n >= 1; beyond the end gives a zero record. Record 0 (or below) gives the error
  // kBadSubjectNo; a damaged PairCount an error that names the file and the record. On any
  // error `record` keeps its values.
  Status Read(int record_no, CtRecord& record) const;
  // DataNo is set to record_no. Refused (nothing written) for record 0 or a PairCount outside
  // 0-30.
  Status Write(int record_no, const CtRecord& record);
  long RecordCount() const { return file_.RecordCount(); }
  // Record n is read a while later: a file read whole fetches it into the cache meanwhile.
  void Prefetch(int record_no) const { file_.Prefetch(record_no); }

 private:
  RecordFile file_;
  std::string name_;
};

// The computation programs' read of one record: open the file, read record n, close it.
// Record 0 is refused with kBadSubjectNo and `record` keeps its values.
Status LoadCtRecord(const std::string& file_name, int record_no, CtRecord& record);

// Data record numbers of a study: group g's mean data is record g; subject j (1-based) of
// group g is record GroupCount + N(1) + ... + N(g - 1) + j.
int SubjectDataRecord(const StudyTitle& title, int group, int subject);

}  // namespace felk
