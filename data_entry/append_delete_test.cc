// Appending and deleting groups and subjects: the records moved, group numbers, title counts,
// the records left empty, and the three backups equal to the files before the operation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data_entry/test_support.h"
#include "study_files/results_file.h"

namespace felk {
namespace {

using entry_test::BeepCount;
using entry_test::HandDecode;
using entry_test::HandRecord;
using entry_test::kLeft;
using entry_test::kUp;
using entry_test::MarkerOf;
using entry_test::RecordKeys;
using entry_test::Repeat;
using entry_test::RunEntry;
using entry_test::WriteStudy;

struct StudyBytes {
  std::string title, data, results;
};

// The study TEST with a results file of two records, and its bytes before the operation.
StudyBytes MakeStudy(const std::vector<int>& subjects) {
  WriteStudy("TEST", 0, subjects);
  ResultsFile results;
  EXPECT_TRUE(results.Open("TEST.OUT").ok);
  ResultsRecord record;
  record.ParamCount = 2;
  record.Params = {1.5f, 2.5f};
  EXPECT_TRUE(results.Write(2, record).ok);
  results.Close();
  return {ReadFileBytes("TEST.TIT"), ReadFileBytes("TEST.INP"), ReadFileBytes("TEST.OUT")};
}

void ExpectBackupsOf(const StudyBytes& before) {
  EXPECT_EQ(ReadFileBytes("TEST.tio"), before.title);
  EXPECT_EQ(ReadFileBytes("TEST.ino"), before.data);
  EXPECT_EQ(ReadFileBytes("TEST.ouo"), before.results);
  EXPECT_EQ(ReadFileBytes("TEST.OUT"), before.results);  // the results file is not changed
}

StudyTitle ReadBack() {
  StudyTitle title;
  EXPECT_TRUE(ReadTitle("TEST.TIT", title).ok);
  return title;
}

std::vector<int> SubjectCounts(const StudyTitle& title) {
  std::vector<int> counts;
  for (int g = 0; g < title.GroupCount; ++g) counts.push_back(title.GroupTable[g].SubjectCount);
  return counts;
}

// A record expected at a position: moved from `from` (its marker), or a new one whose first
// concentration is `conc`; group number; 0 pairs for a record left empty.
struct Slot {
  int from;
  float conc;
  int group;
  bool empty = false;
};

void ExpectRecords(const std::vector<Slot>& slots) {
  const std::string data = ReadFileBytes("TEST.INP");
  ASSERT_EQ(data.size(), slots.size() * 300);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    SCOPED_TRACE("record " + std::to_string(r));
    const HandRecord rec = HandDecode(data, r);
    const Slot& slot = slots[i];
    EXPECT_EQ(rec.data_no, r);
    EXPECT_EQ(rec.group, slot.group);
    if (slot.empty) {
      EXPECT_EQ(rec.pairs, 0);
    } else if (slot.from > 0) {
      ASSERT_EQ(rec.pairs, slot.from);
      EXPECT_EQ(rec.times[0], MarkerOf(slot.from));
    } else {
      ASSERT_EQ(rec.pairs, 1);
      EXPECT_EQ(rec.concs[0], slot.conc);
    }
  }
}

// A new record's form shows the record last read or entered: blanks type over the rest.
std::string NewRecord(const std::string& conc) { return RecordKeys({{"1    ", conc + "    "}}); }

TEST(AppendData, TwoNewGroupsOfOneSubject) {
  ScratchDir dir;
  const StudyBytes before = MakeStudy({2});
  const std::string keys =
      "4y\r"
      "TEST\r"
      "1y\r"
      "y0"  // no groups: beep, asked again
      "y2y"
      "1\r300\r"
      "1\r400\r" +
      // group 1's subjects are in the file already: its count stays
      Repeat(kUp, 15) + Repeat(kLeft, 13) + "9\r" + "\ry" + NewRecord("50") + NewRecord("60") +
      NewRecord("70") + NewRecord("80") + "8y\r";
  const ScriptRun run = RunEntry(keys);
  EXPECT_EQ(run.started_program, "felk");
  EXPECT_EQ(BeepCount(run), 2);
  ExpectBackupsOf(before);
  EXPECT_EQ(SubjectCounts(ReadBack()), (std::vector<int>{2, 1, 1}));
  // Old subjects 2 and 3 move to 4 and 5; the means of the new groups are 2 and 3, their
  // subjects 6 and 7 (entered in the order 2, 6, 3, 7).
  ExpectRecords({{1, 0, 1}, {0, 50, 2}, {0, 70, 3}, {2, 0, 1}, {3, 0, 1}, {0, 60, 2}, {0, 80, 3}});
}

TEST(AppendData, OneSubjectToTheFirstGroup) {
  ScratchDir dir;
  const StudyBytes before = MakeStudy({2, 2});
  const std::string keys =
      "4y\r"
      "TEST\r"
      "2y\r"
      "0\r"
      "1\r"  // group 0: beep
      "0\r"
      "1\r"  // no subjects: beep
      + NewRecord("55") + "8y\r";
  const ScriptRun run = RunEntry(keys);
  EXPECT_EQ(BeepCount(run), 2);
  ExpectBackupsOf(before);
  EXPECT_EQ(SubjectCounts(ReadBack()), (std::vector<int>{3, 2}));
  ExpectRecords({{1, 0, 1}, {2, 0, 2}, {3, 0, 1}, {4, 0, 1}, {0, 55, 1}, {5, 0, 2}, {6, 0, 2}});
}

TEST(DeleteData, GroupOneOfTwo) {
  ScratchDir dir;
  const StudyBytes before = MakeStudy({1, 2});
  const std::string keys =
      "5y\r"
      "TEST\r"
      "1y\r"
      "y1n"  // not confirmed: asked again
      "y5y"  // no group 5: beep
      "y1y"
      "8y\r";
  const ScriptRun run = RunEntry(keys);
  EXPECT_EQ(BeepCount(run), 1);
  ExpectBackupsOf(before);
  const StudyTitle title = ReadBack();
  EXPECT_EQ(SubjectCounts(title), (std::vector<int>{2}));
  EXPECT_EQ(title.GroupTable[0].Dose, 200);
  // The records left behind keep the lowered group number they were moved with.
  ExpectRecords({{2, 0, 1}, {4, 0, 1}, {5, 0, 1}, {0, 0, 1, true}, {0, 0, 1, true}});
}

TEST(DeleteData, MiddleGroupRenumbersTheLaterOnes) {
  ScratchDir dir;
  const StudyBytes before = MakeStudy({1, 1, 1});
  RunEntry(
      "5y\r"
      "TEST\r"
      "1y\r"
      "y2y"
      "8y\r");
  ExpectBackupsOf(before);
  EXPECT_EQ(SubjectCounts(ReadBack()), (std::vector<int>{1, 1}));
  ExpectRecords({{1, 0, 1}, {3, 0, 2}, {4, 0, 1}, {6, 0, 2}, {0, 0, 2, true}, {0, 0, 2, true}});
}

TEST(DeleteData, TheOnlyGroupIsRefusedAndDeclinedLeavesFilesAlone) {
  ScratchDir dir;
  const StudyBytes before = MakeStudy({2});
  const ScriptRun run = RunEntry(
      "5y\r"
      "TEST\r"
      "1y\r"
      "y1y"
      "n"
      "8y\r");
  EXPECT_EQ(BeepCount(run), 1);
  ExpectBackupsOf(before);
  EXPECT_EQ(ReadFileBytes("TEST.TIT"), before.title);
  EXPECT_EQ(ReadFileBytes("TEST.INP"), before.data);
}

// A study without subjects has nothing to delete: a beep and back to the menu, not a question
// that no answer can end.
TEST(DeleteData, SubjectOfAStudyWithoutSubjects) {
  ScratchDir dir;
  const StudyBytes before = MakeStudy({0});
  const ScriptRun run = RunEntry(
      "5y\r"
      "TEST\r"
      "2y\r"
      "8y\r");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.started_program, "felk");
  EXPECT_EQ(BeepCount(run), 1);
  EXPECT_EQ(ReadFileBytes("TEST.TIT"), before.title);
  EXPECT_EQ(ReadFileBytes("TEST.INP"), before.data);
}

TEST(DeleteData, OneSubject) {
  struct Case {
    const char* data_no;
    std::vector<Slot> records;
  } cases[] = {
      {"3", {{1, 0, 1}, {2, 0, 1}, {0, 0, 1, true}}},  // the last record is only cleared
      {"2", {{1, 0, 1}, {3, 0, 1}, {0, 0, 1, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data_no);
    ScratchDir dir;
    const StudyBytes before = MakeStudy({2});
    const ScriptRun run = RunEntry(std::string("5y\r"
                                               "TEST\r"
                                               "2y\r") +
                                   "1\r"  // a group mean cannot be deleted here
                                   "4\r"  // beyond the last record
                                   + c.data_no + "\ry" + "8y\r");
    EXPECT_EQ(BeepCount(run), 2);
    ExpectBackupsOf(before);
    EXPECT_EQ(SubjectCounts(ReadBack()), (std::vector<int>{1}));
    ExpectRecords(c.records);
  }
}

TEST(DeleteData, SubjectListPagesAfterThirtyFourRecords) {
  ScratchDir dir;
  MakeStudy({40});
  const ScriptRun run = RunEntry(
      "5y\r"
      "TEST\r"
      "2y\r"
      " "
      "41\r"
      "y"
      "8y\r");
  EXPECT_EQ(run.started_program, "felk");
  EXPECT_NE(run.screen_log.find("Press ANY KEY to CONTINUE"), std::string::npos);
  // The second page starts again at row 4, column 5.
  EXPECT_NE(run.screen_log.find("║    35      1        34        30 "), std::string::npos);
  EXPECT_NE(run.screen_log.find("║    41      1        40        30 "), std::string::npos);
  EXPECT_EQ(SubjectCounts(ReadBack()), (std::vector<int>{39}));
  EXPECT_EQ(HandDecode(ReadFileBytes("TEST.INP"), 41).pairs, 0);
}

TEST(AppendData, FileThatCannotBeCopiedStopsBeforeAnythingChanges) {
  ScratchDir dir;
  WriteStudy("TEST", 0, {1});
  const std::string title = ReadFileBytes("TEST.TIT");
  const std::string data = ReadFileBytes("TEST.INP");
  std::filesystem::create_directory("TEST.ino");  // the data file's backup cannot be written
  const ScriptRun run = RunEntry(
      "4y\r"
      "TEST\r"
      " "
      "8y\r");
  EXPECT_EQ(run.started_program, "felk");
  EXPECT_NE(run.screen_log.find("TEST.ino"), std::string::npos);
  EXPECT_EQ(run.screen_log.find("APPEND CONCENTRATION-TIME DATA"), std::string::npos);
  EXPECT_EQ(ReadFileBytes("TEST.TIT"), title);
  EXPECT_EQ(ReadFileBytes("TEST.INP"), data);
}

TEST(DeleteData, DamagedRecordStopsBeforeAnythingChanges) {
  ScratchDir dir;
  MakeStudy({1, 2});
  std::string data = ReadFileBytes("TEST.INP");
  data[4 * 300 + 16] = 99;  // record 5 claims 99 pairs
  std::ofstream("TEST.INP", std::ios::binary) << data;
  const std::string title = ReadFileBytes("TEST.TIT");
  const ScriptRun run = RunEntry(
      "5y\rTEST\r1y\r"
      "y1y"
      " "
      "8y\r");
  EXPECT_EQ(run.started_program, "felk");
  EXPECT_NE(run.screen_log.find("Record 5 of TEST.INP"), std::string::npos);
  EXPECT_EQ(ReadFileBytes("TEST.INP"), data);
  EXPECT_EQ(ReadFileBytes("TEST.TIT"), title);
}

}  // namespace
}  // namespace felk
