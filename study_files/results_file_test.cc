/*
 * Checks how results are turned into 94-byte records, kept in a file by position and numbered by a
 * study's design. One sample record exists twice, as hand-written bytes and as a struct, and the
 * encoding, decoding and file tests start from one or the other and change the field they are
 * about. The file tests share one file name in the current folder, so two of them must not run
 * there at the same time. The layout tests build a small title and compare record numbers that can
 * be counted by hand.
 */
#include "study_files/results_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <vector>

#include "study_files/title_file.h"
#include "testing/file_bytes.h"

namespace felk {
namespace {

using Record = std::array<std::uint8_t, kResultsRecordLength>;

// A Marquardt fit stored at record 17, written by hand from the layout table.
Record GoldenRecordBytes() {
  // The table below fills the first 62 bytes. The other 32 belong to pairs 3 to 6, which a record
  // with ParamCount 2 must hold as zeros, so the zero start matters.
  Record r{};
  const std::uint8_t bytes[] = {
      0x11, 0x00,              //  0 RecordNo 17
      0x03, 0x00,              //  2 DataNo 3
      0x01, 0x00,              //  4 AlgorithmCode 1 (Marquardt)
      0x02, 0x00,              //  6 WeightCode 2 (1/C^2)
      0x02, 0x00,              //  8 CompartmentCount 2
      0x00, 0x00, 0x00, 0x80,  // 10 Wss .5
      0x00, 0x00, 0x00, 0x81,  // 14 CorrelationR 1
      0x00, 0x00, 0x00, 0x82,  // 18 RSquare 2
      0x00, 0x00, 0x40, 0x82,  // 22 GoodnessOfFit 3
      0x00, 0x00, 0x20, 0x84,  // 26 MaxAbsError 10
      0x00, 0x00, 0xC8, 0x87,  // 30 Aic -100
      0xCD, 0xCC, 0x4C, 0x7D,  // 34 ConvergentPrecision .1
      0x02, 0x00,              // 38 ModelNo 2
      0x02, 0x00,              // 40 ParamCount 2
      0x00, 0x00, 0x20, 0x84,  // 42 MaxRelErrorPct 10
      0x00, 0x00, 0x00, 0x81,  // 46 P(1) 1
      0x00, 0x00, 0x00, 0x80,  // 50 SE(1) .5
      0x00, 0x00, 0x80, 0x81,  // 54 P(2) -1
      0x00, 0x00, 0x00, 0x00,  // 58 SE(2) 0
  };
  std::copy(std::begin(bytes), std::end(bytes), r.begin());
  return r;
}

// The struct form of GoldenRecordBytes. The two must be changed together, since the tests take
// each as the expected result for the other.
ResultsRecord GoldenRecord() {
  ResultsRecord r;
  r.RecordNo = 17;
  r.DataNo = 3;
  r.AlgorithmCode = kAlgorithmMarquardt;
  r.WeightCode = 2;
  r.CompartmentCount = 2;
  r.Wss = 0.5f;
  r.CorrelationR = 1.0f;
  r.RSquare = 2.0f;
  r.GoodnessOfFit = 3.0f;
  r.MaxAbsError = 10.0f;
  r.Aic = -100.0f;
  r.ConvergentPrecision = 0.1f;
  r.ModelNo = 2;
  r.ParamCount = 2;
  r.MaxRelErrorPct = 10.0f;
  r.Params[0] = 1.0f;
  r.StdErrors[0] = 0.5f;
  r.Params[1] = -1.0f;
  r.StdErrors[1] = 0.0f;
  return r;
}

// Floats are compared exactly, which works because the sample values survive the change of format
// unrounded. Both arrays are compared whole, so pairs beyond ParamCount must agree as well. EXPECT
// rather than ASSERT lets one run report all the fields that differ.
void ExpectSameRecord(const ResultsRecord& a, const ResultsRecord& b) {
  EXPECT_EQ(a.RecordNo, b.RecordNo);
  EXPECT_EQ(a.DataNo, b.DataNo);
  EXPECT_EQ(a.AlgorithmCode, b.AlgorithmCode);
  EXPECT_EQ(a.WeightCode, b.WeightCode);
  EXPECT_EQ(a.CompartmentCount, b.CompartmentCount);
  EXPECT_EQ(a.Wss, b.Wss);
  EXPECT_EQ(a.CorrelationR, b.CorrelationR);
  EXPECT_EQ(a.RSquare, b.RSquare);
  EXPECT_EQ(a.GoodnessOfFit, b.GoodnessOfFit);
  EXPECT_EQ(a.MaxAbsError, b.MaxAbsError);
  EXPECT_EQ(a.Aic, b.Aic);
  EXPECT_EQ(a.ConvergentPrecision, b.ConvergentPrecision);
  EXPECT_EQ(a.ModelNo, b.ModelNo);
  EXPECT_EQ(a.ParamCount, b.ParamCount);
  EXPECT_EQ(a.MaxRelErrorPct, b.MaxRelErrorPct);
  EXPECT_EQ(a.Params, b.Params);
  EXPECT_EQ(a.StdErrors, b.StdErrors);
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed at the
// end of the statement and the file can be opened straight afterwards.
void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> FileBytes(const std::string& name) {
  const std::string bytes = ReadFileBytes(name);
  return {bytes.begin(), bytes.end()};
}

// The expected bytes do not come from the encoder, so a wrong offset shared by encoder and decoder
// cannot cancel out as it would in a round trip.
TEST(ResultsRecordTest, DecodesBytesWrittenByHand) {
  const Record bytes = GoldenRecordBytes();
  ResultsRecord record;
  DecodeResultsRecord(bytes.data(), record);
  ExpectSameRecord(record, GoldenRecord());
}

TEST(ResultsRecordTest, EncodesByteExact) {
  Record bytes;
  // A filler that is neither zero nor sample data: any byte the encoder left untouched, in the
  // unused pairs too, would still be 0xEE and fail the comparison.
  bytes.fill(0xEE);
  ResultsRecord record = GoldenRecord();
  record.RecordNo = 5;      // the writer stores the position
  record.Params[2] = 9.0f;  // beyond ParamCount: not written
  EncodeResultsRecord(record, 17, bytes.data());
  EXPECT_EQ(bytes, GoldenRecordBytes());
}

TEST(ResultsRecordTest, NoNaNOrInfinityReachesTheBytes) {
  ResultsRecord record = GoldenRecord();
  record.Wss = std::numeric_limits<float>::quiet_NaN();
  record.Params[0] = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(ResultsRecordFinite(record));
  EXPECT_TRUE(ResultsRecordFinite(GoldenRecord()));
  Record bytes;
  EncodeResultsRecord(record, 17, bytes.data());
  ResultsRecord back;
  DecodeResultsRecord(bytes.data(), back);
  EXPECT_EQ(back.Wss, 0.0f);
  EXPECT_TRUE(std::isfinite(back.Params[0]));
  // The largest MBF magnitude is about 1.7E38, below the largest float, so a clamped infinity
  // reads back as a finite number above this bound.
  EXPECT_GT(back.Params[0], 1E38f);
}

class ResultsFileTest : public ::testing::Test {
 protected:
  // Clears what an interrupted earlier run may have left. When there is no such file, remove only
  // returns an error, which is ignored.
  void SetUp() override { std::remove(kName); }
  void TearDown() override { std::remove(kName); }
  static constexpr const char* kName = "RS.OUT";
};

TEST_F(ResultsFileTest, WriteIsByteExactAndLeavesGaps) {
  ASSERT_TRUE(StoreResultsRecord(kName, 17, GoldenRecord()));
  const std::vector<std::uint8_t> bytes = FileBytes(kName);
  // The file ends with the record just written: 17 records of 94 bytes are 1598 bytes.
  ASSERT_EQ(bytes.size(), 17u * kResultsRecordLength);
  const Record golden = GoldenRecordBytes();
  // Record n starts at byte (n - 1) * 94, so record 17 starts at 1504.
  EXPECT_TRUE(std::equal(golden.begin(), golden.end(), bytes.begin() + 16 * kResultsRecordLength));
  ResultsFile file;
  ASSERT_TRUE(file.Open("rs.out"));  // the computation programs' spelling, same file
  ResultsRecord record;
  EXPECT_TRUE(file.IsEmpty(3, record));  // a gap never written
  // IsEmpty also fills the record, which the next line compares; the later call for record 18
  // overwrites it.
  EXPECT_FALSE(file.IsEmpty(17, record));
  ExpectSameRecord(record, GoldenRecord());
  EXPECT_TRUE(file.IsEmpty(18, record));  // beyond the end
  EXPECT_EQ(file.RecordCount(), 17);
}

TEST_F(ResultsFileTest, EmptyRecordTest) {
  struct Case {
    const char* why;
    // The lambdas in the table capture nothing, so they convert to this plain function pointer.
    void (*change)(ResultsRecord&);
    int position;  // where the record is written
    bool empty;
  } cases[] = {
      {"a result", [](ResultsRecord&) {}, 17, false},
      {"moment record",
       [](ResultsRecord& r) {
         r.AlgorithmCode = kAlgorithmMoments;
         r.ParamCount = 5;
       },
       17, false},
      {"ParamCount 0", [](ResultsRecord& r) { r.ParamCount = 0; }, 17, true},
      {"failed computation", [](ResultsRecord& r) { r.AlgorithmCode = kAlgorithmFailed; }, 17,
       true},
  };
  for (const Case& c : cases) {
    // Each case needs a new file, or it could read the record stored by the case before.
    std::remove(kName);
    ResultsRecord record = GoldenRecord();
    c.change(record);
    ASSERT_TRUE(StoreResultsRecord(kName, c.position, record));
    ResultsFile file;
    ASSERT_TRUE(file.Open(kName));
    ResultsRecord read;
    EXPECT_EQ(file.IsEmpty(17, read), c.empty) << c.why;
    // HasResult knows nothing of the position. It agrees with IsEmpty here because the record is
    // read from the slot it was written to.
    EXPECT_EQ(read.HasResult(), !c.empty) << c.why;
  }
}

TEST_F(ResultsFileTest, RecordNoThatDiffersFromThePositionIsEmpty) {
  Record golden = GoldenRecordBytes();  // says RecordNo 17 ...
  // The bytes are laid down directly because Write would set RecordNo to the position and the
  // mismatch could not arise.
  std::vector<std::uint8_t> bytes(2 * kResultsRecordLength, 0);
  std::copy(golden.begin(), golden.end(), bytes.begin() + kResultsRecordLength);  // ... at 2
  WriteBytes(kName, bytes);
  ResultsFile file;
  ASSERT_TRUE(file.Open(kName));
  ResultsRecord record;
  EXPECT_TRUE(file.IsEmpty(2, record));
  // The caller still gets the record as read, although it counts as empty.
  EXPECT_EQ(record.RecordNo, 17);
}

TEST_F(ResultsFileTest, RecordZeroIsRefusedAndLeavesTheRecord) {
  ResultsFile file;
  ASSERT_TRUE(file.Open(kName));  // created empty
  ResultsRecord record = GoldenRecord();
  Status status = file.Read(0, record);
  EXPECT_EQ(status.message, "Bad record No.");
  ExpectSameRecord(record, GoldenRecord());
  EXPECT_FALSE(file.Write(0, record));
  EXPECT_TRUE(file.IsEmpty(0, record));
  ExpectSameRecord(record, GoldenRecord());
  // The refused write must not have lengthened the file.
  EXPECT_EQ(file.RecordCount(), 0);
  // Unlike record 0, a record beyond the end is no error: the read succeeds and replaces the
  // sample values with zeros.
  ASSERT_TRUE(file.Read(5, record));  // an empty file gives empty records
  EXPECT_FALSE(record.HasResult());
}

TEST_F(ResultsFileTest, DamagedParamCountIsReported) {
  for (std::uint8_t count : {std::uint8_t{7}, std::uint8_t{0xFF}}) {
    Record golden = GoldenRecordBytes();
    // ParamCount is a little-endian int16 at offset 40. The bytes 07 00 read as 7 and FF FF as -1,
    // one value on either side of the range 0-6.
    golden[40] = count;
    golden[41] = count == 0xFF ? 0xFF : 0x00;
    WriteBytes(kName, std::vector<std::uint8_t>(golden.begin(), golden.end()));
    ResultsFile file;
    ASSERT_TRUE(file.Open(kName));
    ResultsRecord record = GoldenRecord();
    Status status = file.Read(1, record);
    EXPECT_EQ(status.message, "Record 1 of RS.OUT is damaged");
    // Still the count from GoldenRecord, as a failed Read leaves the record alone.
    EXPECT_EQ(record.ParamCount, 2);
    EXPECT_TRUE(file.IsEmpty(1, record));
    // Zero marks the damaged case; a mere mismatch of RecordNo would leave the count as read.
    EXPECT_EQ(record.ParamCount, 0);
    record.ParamCount = 7;
    EXPECT_FALSE(file.Write(2, record));
  }
}

// The kind tells a damaged record from a refused one; both name the file they concern.
TEST_F(ResultsFileTest, FailuresSayTheirKind) {
  Record golden = GoldenRecordBytes();
  golden[40] = 7;
  WriteBytes(kName, std::vector<std::uint8_t>(golden.begin(), golden.end()));
  ResultsFile file;
  ASSERT_TRUE(file.Open(kName));
  ResultsRecord record;
  const Status damaged = file.Read(1, record);
  EXPECT_TRUE(damaged.IsCorrupt());
  // InResultsRun compares this path with its target to tell the results file's own errors from
  // others, so it has to be filled in.
  EXPECT_EQ(damaged.path, "RS.OUT");
  record = GoldenRecord();
  record.ParamCount = 7;
  const Status refused = file.Write(2, record);
  EXPECT_TRUE(refused.IsInvalidInput());
  EXPECT_EQ(refused.path, "RS.OUT");
  EXPECT_TRUE(file.Read(0, record).IsInvalidInput());
}

// Builds a title with one group per entry of subjects: {2, 3, 4} gives three groups and nine
// subjects. There may be no more entries than GroupTable has room for.
StudyTitle Design(int route, std::vector<int> subjects) {
  StudyTitle title = BlankStudyTitle();
  title.RouteCode = route;
  title.GroupCount = static_cast<int>(subjects.size());
  for (std::size_t g = 0; g < subjects.size(); ++g) {
    title.GroupTable[g].SubjectCount = subjects[g];
    title.SubjectTotal += subjects[g];
  }
  return title;
}

// Models 10 to 12 give 3 fits whatever the route; the other rows give 9 for route 0 and 6
// otherwise. Model 0 is what a zero record 1 supplies.
TEST(ResultsLayoutTest, FitsPerGroup) {
  struct Case {
    int model, route, fits;
  } cases[] = {{1, 0, 9}, {3, 0, 9},  {4, 1, 6},  {7, 2, 6}, {0, 0, 9},
               {0, 2, 6}, {10, 0, 3}, {11, 1, 3}, {12, 2, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(FitsPerGroupFor(c.model, c.route), c.fits) << c.model << " " << c.route;
  }
}

TEST(ResultsLayoutTest, OneIntravenousGroupOfThree) {
  const ResultsLayout l = MakeResultsLayout(Design(0, {3}), 9);
  EXPECT_EQ(l.ModelsPerWeight, 3);
  // Compartments run fastest, then weights: weight 2 with one compartment is record 4. The group's
  // moments follow its nine fits, then come three subject fits and three subject moments.
  int expected = 1;
  for (int w = 1; w <= 3; ++w) {
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(l.MeanFitRecord(1, w, c), expected++);
  }
  EXPECT_EQ(l.MeanMomentRecord(1), 10);
  EXPECT_EQ(l.FirstSubjectRecord, 11);
  EXPECT_EQ(l.SubjectFitRecord(1, 1), 11);
  EXPECT_EQ(l.SubjectFitRecord(1, 3), 13);
  EXPECT_EQ(l.SubjectMomentRecord(1, 1), 14);
  EXPECT_EQ(l.SubjectMomentRecord(1, 3), 16);
  EXPECT_EQ(l.LastAutoRecord, 16);
}

TEST(ResultsLayoutTest, TwoExtravascularGroups) {
  const ResultsLayout l = MakeResultsLayout(Design(2, {2, 3}), 6);
  EXPECT_EQ(l.MeanFitRecord(1, 1, 1), 1);
  EXPECT_EQ(l.MeanFitRecord(1, 3, 2), 6);
  EXPECT_EQ(l.MeanFitRecord(2, 1, 1), 7);
  EXPECT_EQ(l.MeanFitRecord(2, 3, 2), 12);
  // The mean moments come after the fits of both groups (2 * 6 = 12), not after each group's own.
  EXPECT_EQ(l.MeanMomentRecord(1), 13);
  EXPECT_EQ(l.MeanMomentRecord(2), 14);
  EXPECT_EQ(l.FirstSubjectRecord, 15);
  EXPECT_EQ(l.SubjectFitRecord(1, 1), 15);
  // Group 1 has two subjects, so group 2 starts at 15 + 2.
  EXPECT_EQ(l.SubjectFitRecord(2, 1), 17);
  EXPECT_EQ(l.SubjectFitRecord(2, 3), 19);
  EXPECT_EQ(l.SubjectMomentRecord(1, 1), 20);
  EXPECT_EQ(l.SubjectMomentRecord(2, 3), 24);
  EXPECT_EQ(l.LastAutoRecord, 24);
}

TEST(ResultsLayoutTest, ThreeGroupsAddEveryEarlierGroup) {
  const ResultsLayout l = MakeResultsLayout(Design(0, {2, 3, 4}), 9);
  // Groups 1 and 2 hold 2 + 3 = 5 subjects ahead of group 3, which makes this record 31 + 5 = 36.
  EXPECT_EQ(l.SubjectFitRecord(3, 1), l.FirstSubjectRecord + 5);
  EXPECT_EQ(l.SubjectMomentRecord(3, 4), l.FirstSubjectRecord - 1 + 9 + 9);
  // Nine fits and one moment record for each of three groups, then a fit and a moment record for
  // each of nine subjects: 30 + 18 = 48.
  EXPECT_EQ(l.LastAutoRecord, 10 * 3 + 2 * 9);
}

// Three fits over three weights leave one model per weight, so the compartment argument is 1
// throughout. Two groups take records 1-6 for fits and 7-8 for moments; the three subjects take
// 9-14.
TEST(ResultsLayoutTest, NonlinearStudyHasOneFitPerWeight) {
  const ResultsLayout l = MakeResultsLayout(Design(0, {2, 1}), 3);
  EXPECT_EQ(l.ModelsPerWeight, 1);
  EXPECT_EQ(l.MeanFitRecord(1, 3, 1), 3);
  EXPECT_EQ(l.MeanFitRecord(2, 1, 1), 4);
  EXPECT_EQ(l.MeanMomentRecord(2), 8);
  EXPECT_EQ(l.FirstSubjectRecord, 9);
  EXPECT_EQ(l.LastAutoRecord, 14);
}

TEST_F(ResultsFileTest, LayoutFollowsTheModelOfRecordOne) {
  const StudyTitle title = Design(0, {3});
  ResultsFile file;
  ASSERT_TRUE(file.Open(kName));
  // Record 1 of an empty file reads as zeros, so the model is 0 and route 0 decides the count.
  EXPECT_EQ(ReadResultsLayout(file, title).FitsPerGroup, 9);  // empty file
  ResultsRecord record = GoldenRecord();
  record.ModelNo = 11;
  ASSERT_TRUE(file.Write(1, record));
  EXPECT_EQ(ReadResultsLayout(file, title).FitsPerGroup, 3);
}

}  // namespace
}  // namespace felk
