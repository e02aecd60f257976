// The results file "BASE.OUT": 94-byte records numbered by the study's design.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "platform/status.h"

namespace felk {

struct StudyTitle;

constexpr int kResultsRecordLength = 94;
constexpr int kResultsParamPairs = 6;  // P(k), SE(k) pairs in a record
constexpr int kAlgorithmSimplex = 0;
constexpr int kAlgorithmMarquardt = 1;
constexpr int kAlgorithmHartley = 2;
constexpr int kAlgorithmMoments = 3;
constexpr int kAlgorithmFailed = 111;

namespace results_offset {
constexpr int kRecordNo = 0;              // int16
constexpr int kDataNo = 2;                // int16
constexpr int kAlgorithmCode = 4;         // int16
constexpr int kWeightCode = 6;            // int16
constexpr int kCompartmentCount = 8;      // int16
constexpr int kWss = 10;                  // MBF
constexpr int kCorrelationR = 14;         // MBF
constexpr int kRSquare = 18;              // MBF
constexpr int kGoodnessOfFit = 22;        // MBF
constexpr int kMaxAbsError = 26;          // MBF
constexpr int kAic = 30;                  // MBF
constexpr int kConvergentPrecision = 34;  // MBF
constexpr int kModelNo = 38;              // int16
constexpr int kParamCount = 40;           // int16
constexpr int kMaxRelErrorPct = 42;       // MBF
constexpr int kParams = 46;               // P(k) at 46 + 8(k-1), SE(k) at 50 + 8(k-1)
}  // namespace results_offset

struct ResultsRecord {
  int RecordNo = 0;
  int DataNo = 0;
  int AlgorithmCode = 0;
  int WeightCode = 0;
  int CompartmentCount = 0;
  float Wss = 0, CorrelationR = 0, RSquare = 0, GoodnessOfFit = 0, MaxAbsError = 0, Aic = 0;
  float ConvergentPrecision = 0;
  int ModelNo = 0;
  int ParamCount = 0;
  float MaxRelErrorPct = 0;
  std::array<float, kResultsParamPairs> Params{};     // Params[k - 1] is P(k)
  std::array<float, kResultsParamPairs> StdErrors{};  // StdErrors[k - 1] is SE(k)
  bool HasResult() const { return ParamCount != 0 && AlgorithmCode != kAlgorithmFailed; }
};

// Shown when record 0 is asked for.
constexpr const char* kBadRecordNo = "Bad record No.";

// Encodes offsets 0-45 and the pairs 1..ParamCount (clamped to 0-6); the other pair bytes are
// 0. RecordNo is written as record_no. No NaN or infinity reaches the file (PutMbf: NaN as 0,
// infinities as the largest MBF magnitude); programs check ResultsRecordFinite first.
void EncodeResultsRecord(const ResultsRecord& record, int record_no, std::uint8_t* bytes);
// Decodes the header and the pairs 1..ParamCount (clamped to 0-6); ParamCount as read.
void DecodeResultsRecord(const std::uint8_t* bytes, ResultsRecord& record);
bool ResultsRecordDamaged(const ResultsRecord& record);  // ParamCount < 0 or > 6
// Every statistic and the pairs 1..ParamCount are finite numbers.
bool ResultsRecordFinite(const ResultsRecord& record);

class ResultsFile {
 public:
  Status Open(const std::string& file_name);  // created empty when missing
  // Opens an existing file for reading only.
  Status OpenForReading(const std::string& file_name);
  void Close() { file_.Close(); }
  // Record n >= 1; beyond the end gives a zero record (empty). Record 0 gives the error
  // kBadRecordNo, a ParamCount outside 0-6 an error naming the file and the record; on any
  // error `record` keeps its values.
  Status Read(int record_no, ResultsRecord& record) const;
  // RecordNo is set to record_no. Refused for record 0 or a ParamCount outside 0-6.
  Status Write(int record_no, const ResultsRecord& record);
  // Empty: beyond the end, RecordNo differs from the position, ParamCount 0 or AlgorithmCode
  // 111. `record` holds what was read (a damaged or unreadable record counts as empty and
  // reads with ParamCount 0; for record 0 `record` is left alone).
  bool IsEmpty(int record_no, ResultsRecord& record) const;
  long RecordCount() const { return file_.RecordCount(); }

 private:
  RecordFile file_;
  std::string name_;
};

// The record numbering of a study.
struct ResultsLayout {
  int FitsPerGroup = 9;
  int ModelsPerWeight = 3;  // nc
  int GroupCount = 0;
  int SubjectTotal = 0;
  std::array<int, 10> SubjectCounts{};
  int FirstSubjectRecord = 0;
  int LastAutoRecord = 0;  // read it as LastSubjectMomentRecord()

  // The last record the automatic and batch computations write: the moments of the last
  // subject.
  int LastSubjectMomentRecord() const { return LastAutoRecord; }
  int MeanFitRecord(int group, int weight, int compartments) const;  // 1-based g, w, c
  int MeanMomentRecord(int group) const;
  int SubjectFitRecord(int group, int subject) const;  // subject j of group g, 1-based
  int SubjectMomentRecord(int group, int subject) const;
};

// FitsPerGroup from the model of record 1 (or the model the batch program computes) and the
// route: the Michaelis-Menten row's count, else that of the route's linear models (9 for
// route 0, else 6).
int FitsPerGroupFor(int model_no, int route_code);
ResultsLayout MakeResultsLayout(const StudyTitle& title, int fits_per_group);
// The layout the output program uses: FitsPerGroup from the ModelNo of record 1 of `file`.
ResultsLayout ReadResultsLayout(const ResultsFile& file, const StudyTitle& title);

// Opens the results file, writes record n and closes it again, as the computation programs
// store each result.
Status StoreResultsRecord(const std::string& file_name, int record_no, const ResultsRecord& record);

}  // namespace felk
