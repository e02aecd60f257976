/*
 * Checks the record layout against bytes typed by hand, so an encoder and decoder that share a
 * wrong offset cannot pass by agreeing with each other. The CtRecordTest cases work on buffers
 * alone, while the DataFileTest cases go through a real file that the fixture removes before and
 * after each test. The golden bytes and the golden record describe the same data, and a change to
 * one needs the same change in the other.
 */
#include "study_files/data_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

#include "study_files/title_file.h"
#include "testing/file_bytes.h"

namespace felk {
namespace {

using Record = std::array<std::uint8_t, kCtRecordLength>;

// Subject 1 of group 1 in a study of two i.v. groups, written by hand from the layout table.
Record GoldenRecordBytes() {
  // Starts as zeros because the header below covers only bytes 0 to 33.
  Record r{};
  const std::uint8_t header[] = {
      0x03, 0x00,              //  0 DataNo 3
      0x00, 0x00,              //  2 RouteCode 0
      0x03, 0x00,              //  4 GroupSubjectCount 3
      0x00, 0x00, 0x48, 0x87,  //  6 Dose 100
      0x01, 0x00,              // 10 GroupNo 1
      0x00, 0x00, 0x00, 0x00,  // 12 InfusionTime 0
      0x02, 0x00,              // 16 PairCount 2
      0x00, 0x00, 0x00, 0x80,  // 18 t(1) .5
      0x00, 0x00, 0x20, 0x84,  // 22 c(1) 10
      0x00, 0x00, 0x00, 0x81,  // 26 t(2) 1
      0xCD, 0xCC, 0x4C, 0x7D,  // 30 c(2) .1
  };
  std::copy(std::begin(header), std::end(header), r.begin());
  return r;
}

CtRecord GoldenRecord() {
  CtRecord c;
  c.DataNo = 3;
  c.RouteCode = 0;
  c.GroupSubjectCount = 3;
  c.Dose = 100.0f;
  c.GroupNo = 1;
  c.InfusionTime = 0.0f;
  c.PairCount = 2;
  c.Times[0] = 0.5f;
  c.Concentrations[0] = 10.0f;
  c.Times[1] = 1.0f;
  c.Concentrations[1] = 0.1f;
  return c;
}

// Compares field by field so a failure names the field; the arrays are compared whole, which
// includes the entries beyond PairCount.
void ExpectSameRecord(const CtRecord& a, const CtRecord& b) {
  EXPECT_EQ(a.DataNo, b.DataNo);
  EXPECT_EQ(a.RouteCode, b.RouteCode);
  EXPECT_EQ(a.GroupSubjectCount, b.GroupSubjectCount);
  EXPECT_EQ(a.Dose, b.Dose);
  EXPECT_EQ(a.GroupNo, b.GroupNo);
  EXPECT_EQ(a.InfusionTime, b.InfusionTime);
  EXPECT_EQ(a.PairCount, b.PairCount);
  EXPECT_EQ(a.Times, b.Times);
  EXPECT_EQ(a.Concentrations, b.Concentrations);
}

std::vector<std::uint8_t> FileBytes(const std::string& name) {
  const std::string bytes = ReadFileBytes(name);
  return {bytes.begin(), bytes.end()};
}

void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // a test opens the file. Binary mode keeps a 0x0A byte from being translated.
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

TEST(CtRecordTest, DecodesBytesWrittenByHand) {
  const Record bytes = GoldenRecordBytes();
  CtRecord record;
  DecodeCtRecord(bytes.data(), record);
  ExpectSameRecord(record, GoldenRecord());
}

TEST(CtRecordTest, EncodesByteExact) {
  Record bytes;
  // A byte that the encoder left alone would keep 0xEE and differ from the golden zeros.
  bytes.fill(0xEE);
  CtRecord record = GoldenRecord();
  record.DataNo = 99;      // the writer stores the position instead
  record.Times[2] = 7.0f;  // beyond PairCount: not written
  EncodeCtRecord(record, 3, bytes.data());
  EXPECT_EQ(bytes, GoldenRecordBytes());
}

TEST(CtRecordTest, PairsBeyondPairCountStayZero) {
  Record bytes = GoldenRecordBytes();
  bytes[26] = 0x55;  // t(2) present in the bytes ...
  // Changing the low byte is enough to turn 2 into 1, as the high byte is already 0.
  bytes[16] = 0x01;  // ... but PairCount 1
  CtRecord record;
  DecodeCtRecord(bytes.data(), record);
  EXPECT_EQ(record.PairCount, 1);
  EXPECT_EQ(record.Times[1], 0.0f);
  EXPECT_EQ(record.Concentrations[1], 0.0f);
}

TEST(CtRecordTest, ThirtyPairsFillTheRecordUpTo258) {
  CtRecord record;
  record.PairCount = 30;
  for (int k = 0; k < 30; ++k) {
    record.Times[k] = static_cast<float>(k + 1);
    record.Concentrations[k] = 1.0f;
  }
  Record bytes;
  EncodeCtRecord(record, 1, bytes.data());
  EXPECT_EQ(bytes[16], 0x1E);               // PairCount 30
  // Index 18 + 232 + 3 = 253 is the exponent byte of t(30), holding 128 + 5 = 0x85.
  EXPECT_EQ(bytes[18 + 8 * 29 + 3], 0x85);  // t(30) = 30 = .9375 x 2^5
  EXPECT_EQ(bytes[22 + 8 * 29 + 3], 0x81);  // c(30) = 1
  // Byte 258 = 18 + 8 * 30 is the first one after pair 30.
  for (int i = 258; i < kCtRecordLength; ++i) EXPECT_EQ(bytes[i], 0) << i;
  CtRecord back;
  DecodeCtRecord(bytes.data(), back);
  // The expected record differs from the input in DataNo alone: the input has 0, and the encoder
  // stored record number 1.
  ExpectSameRecord(back, [&] {
    CtRecord r = record;
    r.DataNo = 1;
    return r;
  }());
}

class DataFileTest : public ::testing::Test {
 protected:
  // A file left by a stopped run would upset the record counts and the missing-file test; removing
  // a file that does not exist does no harm.
  void SetUp() override { std::remove(kName); }
  void TearDown() override { std::remove(kName); }
  static constexpr const char* kName = "DT.INP";
};

TEST_F(DataFileTest, WriteIsByteExactAndExtendsTheFile) {
  DataFile file;
  ASSERT_TRUE(file.Open(kName, /*create=*/true));
  CtRecord record = GoldenRecord();
  // Writing record 3 to an empty file must also bring records 1 and 2 into being, which the zero
  // check below covers.
  ASSERT_TRUE(file.Write(3, record));
  EXPECT_EQ(file.RecordCount(), 3);
  file.Close();
  const std::vector<std::uint8_t> bytes = FileBytes(kName);
  ASSERT_EQ(bytes.size(), 3u * kCtRecordLength);
  for (int i = 0; i < 2 * kCtRecordLength; ++i) ASSERT_EQ(bytes[i], 0) << i;
  const Record golden = GoldenRecordBytes();
  EXPECT_TRUE(std::equal(golden.begin(), golden.end(), bytes.begin() + 2 * kCtRecordLength));
}

TEST_F(DataFileTest, ReadsAFileWrittenByHandAndZeroRecordsBeyondTheEnd) {
  std::vector<std::uint8_t> bytes(2 * kCtRecordLength, 0);
  const Record golden = GoldenRecordBytes();
  // The golden bytes go in as record 2 although they carry DataNo 3, so the test can tell the
  // stored number from the position.
  std::copy(golden.begin(), golden.end(), bytes.begin() + kCtRecordLength);
  WriteBytes(kName, bytes);
  DataFile file;
  ASSERT_TRUE(file.Open("dt.inp"));  // matched ignoring case
  CtRecord record;
  ASSERT_TRUE(file.Read(2, record));
  ExpectSameRecord(record, GoldenRecord());  // DataNo is what the bytes hold (3)
  // The record still holds the golden data here, so the comparison shows that a read beyond the
  // end overwrites it with zeros.
  ASSERT_TRUE(file.Read(9, record));
  ExpectSameRecord(record, CtRecord{});
}

TEST_F(DataFileTest, RecordZeroIsRefusedAndLeavesTheRecord) {
  DataFile file;
  ASSERT_TRUE(file.Open(kName, true));
  CtRecord record = GoldenRecord();
  Status status = file.Read(0, record);
  EXPECT_EQ(status.message, "Bad Subject no.");
  ExpectSameRecord(record, GoldenRecord());
  EXPECT_FALSE(file.Write(0, record));
  // A count of 0 shows that the refused write did not extend the file.
  EXPECT_EQ(file.RecordCount(), 0);
  file.Close();
  status = LoadCtRecord(kName, 0, record);
  EXPECT_FALSE(status);
  EXPECT_EQ(status.message, "Bad Subject no.");
  ExpectSameRecord(record, GoldenRecord());
}

TEST_F(DataFileTest, DamagedPairCountIsReported) {
  // The cases are the first count above the limit, the first below zero and the largest int16.
  struct Case {
    const char* why;
    std::uint8_t lo, hi;
  } cases[] = {
      {"PairCount 31", 0x1F, 0x00}, {"PairCount -1", 0xFF, 0xFF}, {"PairCount 32767", 0xFF, 0x7F}};
  for (const Case& c : cases) {
    Record golden = GoldenRecordBytes();
    golden[16] = c.lo;
    golden[17] = c.hi;
    WriteBytes(kName, std::vector<std::uint8_t>(golden.begin(), golden.end()));
    CtRecord record = GoldenRecord();
    // Dose 5 differs from the 100 in the file, so a damaged record copied to the caller would be
    // noticed.
    record.Dose = 5.0f;
    Status status = LoadCtRecord(kName, 1, record);
    EXPECT_EQ(status.message, "Record 1 of DT.INP is damaged") << c.why;
    EXPECT_EQ(record.PairCount, 2) << c.why;  // untouched
    EXPECT_EQ(record.Dose, 5.0f) << c.why;
  }
}

// Whatever bytes a file holds, a read gives a usable record or an error, never a PairCount the
// readers cannot index with.
TEST_F(DataFileTest, RandomBytesNeverReadAsGarbage) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(12345);
  std::vector<std::uint8_t> bytes(20 * kCtRecordLength);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  WriteBytes(kName, bytes);
  DataFile file;
  ASSERT_TRUE(file.Open(kName));
  int damaged = 0;
  for (int n = 1; n <= 20; ++n) {
    CtRecord record;
    if (file.Read(n, record)) {
      EXPECT_GE(record.PairCount, 0);
      EXPECT_LE(record.PairCount, kMaxPairs);
    } else {
      ++damaged;
    }
  }
  // Only 31 of the 65536 possible counts are accepted, so random records must reach the error
  // branch; this keeps the test from passing without it.
  EXPECT_GT(damaged, 0);
}

TEST_F(DataFileTest, WriteRefusesMoreThanThirtyPairs) {
  DataFile file;
  ASSERT_TRUE(file.Open(kName, true));
  CtRecord record = GoldenRecord();
  record.PairCount = 31;
  EXPECT_FALSE(file.Write(1, record));
  EXPECT_EQ(file.RecordCount(), 0);
}

TEST_F(DataFileTest, MissingFileIsAnErrorWithoutCreate) {
  DataFile file;
  Status status = file.Open(kName);
  EXPECT_FALSE(status);
  // The wording is left open, but the message must contain the file name.
  EXPECT_NE(status.message.find(kName), std::string::npos);
}

TEST(SubjectDataRecordTest, TwoGroupsOfThreeAndTwo) {
  StudyTitle title = BlankStudyTitle();
  title.GroupCount = 2;
  title.GroupTable[0].SubjectCount = 3;
  title.GroupTable[1].SubjectCount = 2;
  // Records 1 and 2 are the group means, so the first subject is 2 + 1 = 3.
  EXPECT_EQ(SubjectDataRecord(title, 1, 1), 3);
  EXPECT_EQ(SubjectDataRecord(title, 1, 3), 5);
  // Group 2 also skips the three subjects of group 1: 2 + 3 + 1 = 6.
  EXPECT_EQ(SubjectDataRecord(title, 2, 1), 6);  // shown as subject 4
  EXPECT_EQ(SubjectDataRecord(title, 2, 2), 7);
}

}  // namespace
}  // namespace felk
