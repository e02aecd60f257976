// A new study typed key by key through the INPUT MENU, and the simplified input.
#include <gtest/gtest.h>

#include <filesystem>

#include "data_entry/test_support.h"

namespace felk {
namespace {

using entry_test::BeepCount;
using entry_test::HandDecode;
using entry_test::HandRecord;
using entry_test::RecordKeys;
using entry_test::Repeat;
using entry_test::RunEntry;

// Title items 1 and 2 typed, the other nine left empty, then the form confirmed.
std::string TitleKeys(const std::string& drug, const std::string& species) {
  return drug + "\r" + species + "\r" + Repeat("\r", 9) + "\ry";
}

const char kTitleHead[] =
    "\"Drug or File Name\",\"Aspirin \"\r\n"
    "\"Experimental Subject\",\"Rat in cage \"\r\n"
    "\"Research Unit\",\"\"\r\n"
    "\"Date\",\"\"\r\n"
    "\"Experimenter\",\"\"\r\n"
    "\"Operater\",\"\"\r\n"
    "\"Sensitivity\",\"\"\r\n"
    "\"Concentration Unit\",\"\"\r\n"
    "\"Precision(CV%)\",\"\"\r\n"
    "\"Unit of Time\",\"\"\r\n"
    "\"Unit of Dose\",\"\"\r\n";

TEST(NewStudy, TwoGroupsOfTwoSubjectsGiveTitleTextAndSixRecords) {
  ScratchDir dir;
  // Record 1 is typed; every later record keeps the times by Enter and types new
  // concentrations (the form shows them cleared).
  const std::string first = RecordKeys({{"1", "5"}, {"2", "2.5"}, {"4", ".5"}});
  auto later = [](const std::string& c) {
    return std::string("3\r") + "\r" + c + "\r\r1\r\r1\r\ry";
  };
  std::string keys = "9";  // not an option: beep
  keys += "1n\r";          // declined
  keys += "1y\r";          // Input Data
  keys += TitleKeys("Aspirin", "Rat in cage");
  keys += "53y\r";                // 5 beeps; route 3, " Extravenous "
  keys += "x\r11\r2\r";           // groups: asked again twice
  keys += "2\r100\r2\r200\r\ry";  // the design of two groups
  keys += first + later("6") + later("7") + later("8") + later("9") + later("10");
  keys += "8y\r";
  const ScriptRun run = RunEntry(keys);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.started_program, "felk");
  EXPECT_EQ(BeepCount(run), 3);  // the 9 at the menu, the 5 at the route, 11 groups

  EXPECT_EQ(ReadFileBytes("Aspirin.tit"),
            std::string(kTitleHead) + "2,\" Extravenous \",2\r\n2,100,0\r\n2,200,0\r\n");
  const std::string data = ReadFileBytes("Aspirin.inp");
  ASSERT_EQ(data.size(), 6u * 300u);
  struct Expected {
    int group;
    float dose, c1;
  } expected[] = {{1, 100, 5}, {2, 200, 6}, {1, 100, 7}, {1, 100, 8}, {2, 200, 9}, {2, 200, 10}};
  for (int r = 1; r <= 6; ++r) {
    SCOPED_TRACE(r);
    const HandRecord rec = HandDecode(data, r);
    EXPECT_EQ(rec.data_no, r);
    EXPECT_EQ(rec.route, 2);
    EXPECT_EQ(rec.subjects, 2);
    EXPECT_EQ(rec.dose, expected[r - 1].dose);
    EXPECT_EQ(rec.group, expected[r - 1].group);
    EXPECT_EQ(rec.infusion, 0);
    ASSERT_EQ(rec.pairs, 3);
    EXPECT_EQ(rec.times, (std::vector<float>{1, 2, 4}));
    const float c1 = expected[r - 1].c1;
    EXPECT_EQ(rec.concs,
              (r == 1 ? std::vector<float>{5, 2.5f, .5f} : std::vector<float>{c1, 1, 1}));
  }
}

TEST(NewStudy, SecondRecordShowsTheTimesAndClearedConcentrations) {
  ScratchDir dir;
  // One group of one subject; the keys end at the count of the subject's record.
  std::string keys = "1y\r" + TitleKeys("Drug", "Dog");
  keys += "1y\r1\r";    // route 1, one group
  keys += "1\r5\r\ry";  // one subject, dose 5
  keys += RecordKeys({{"1", "5"}, {"12.5", "3"}});
  const ScriptRun run = RunEntry(keys);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(entry_test::ScreenText(run, 2, 50, 64), "Subject No.: 1 ");
  EXPECT_EQ(entry_test::ScreenText(run, 3, 1, 30), "Number of Data Pairs   :      ");
  EXPECT_EQ(entry_test::ScreenText(run, 7, 2, 30), "  1           1         0    ");
  // Two pairs: the second one is on the right half of the same row.
  EXPECT_EQ(entry_test::ScreenText(run, 7, 40, 67),
            " 2" + std::string(14, ' ') + "12.5" + std::string(6, ' ') + "0 ");
}

TEST(NewStudy, OnlyTheConcentrationsShownAreClearedForTheNextRecord) {
  ScratchDir dir;
  std::string keys = "1y\r" + TitleKeys("Drug", "Dog") + "1y\r1\r" + "1\r5\r\ry";
  // Record 1 typed with three pairs, then cut to two in modify mode (row 3, column 29).
  keys += "3\r1\r5\r2\r6\r4\r7\r";
  keys += Repeat(entry_test::kUp, 20) + Repeat(entry_test::kLeft, 11) + "2\r" + "\ry";
  keys += "3\r";  // record 2 with three pairs; the keys end at its first time
  const ScriptRun run = RunEntry(keys);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(entry_test::ScreenText(run, 2, 50, 64), "Subject No.: 1 ");
  EXPECT_EQ(entry_test::ScreenText(run, 7, 2, 30), "  1           1         0    ");
  EXPECT_EQ(entry_test::ScreenText(run, 8, 2, 30), "  2           2         0    ");
  // Pair 3 lay beyond the count when the concentrations were cleared: it keeps its value.
  EXPECT_EQ(entry_test::ScreenText(run, 7, 40, 67),
            " 3" + std::string(14, ' ') + "4" + std::string(9, ' ') + "7 ");
  // The study lands whole at its end: cut short, nothing of it is there.
  EXPECT_FALSE(std::filesystem::exists("Drug.inp"));
  EXPECT_FALSE(std::filesystem::exists("Drug.tit"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()), 0);
  RunEntry(keys + "1\r1\r2\r2\r3\r3\r\ry");  // record 2 typed to its end
  const HandRecord first = HandDecode(ReadFileBytes("Drug.inp"), 1);
  EXPECT_EQ(first.concs, (std::vector<float>{5, 6}));
}

TEST(NewStudy, ALinkInPlaceOfAStudyFileIsRefusedNotWrittenThrough) {
  ScratchDir dir;
  std::filesystem::create_directory("outside");
  std::filesystem::create_symlink("outside/victim", "Drug.inp");  // points at nothing yet
  std::string keys = "1y\r" + TitleKeys("Drug", "Dog") + "1y\r1\r" + "1\r5\r\ry";
  keys += RecordKeys({{"1", "2"}}) + RecordKeys({{"1", "3"}});
  const ScriptRun run = RunEntry(keys);
  EXPECT_NE(run.screen_log.find("cannot write Drug.inp: it is a link"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("outside/victim"));
  EXPECT_FALSE(std::filesystem::exists("Drug.tit"));
  EXPECT_TRUE(std::filesystem::is_symlink("Drug.inp"));
}

TEST(NewStudy, InfusionRouteAsksForInfusionTimes) {
  ScratchDir dir;
  std::string keys = "1y\r" + TitleKeys("LongDrugName", "Man");
  keys += "2y\r2\r";                    // route 2, " i.v. Infusion"; two groups
  keys += "1\r50\r1.5\r2\r60\r2\r\ry";  // subjects, dose, infusion time of each group
  keys += RecordKeys({{"1", "2"}}) + RecordKeys({{"", "3"}}) + RecordKeys({{"1", "4"}}) +
          RecordKeys({{"1", "5"}}) + RecordKeys({{"1", "6"}});
  keys += "8y\r";
  const ScriptRun run = RunEntry(keys);
  EXPECT_EQ(run.started_program, "felk");
  const std::string title = ReadFileBytes("LongDrug.tit");  // the first eight characters
  EXPECT_NE(title.find("1,\" i.v. Infusion\",2\r\n1,50,1.5\r\n2,60,2\r\n"), std::string::npos);
  const std::string data = ReadFileBytes("LongDrug.inp");
  ASSERT_EQ(data.size(), 1500u);
  EXPECT_FLOAT_EQ(HandDecode(data, 1).infusion, 1.5f);
  EXPECT_FLOAT_EQ(HandDecode(data, 2).infusion, 2.0f);
  EXPECT_EQ(HandDecode(data, 3).group, 1);
}

// A group of no subjects and a dose of 0 (typed, from letters or left empty) would make every
// clearance and volume 0 or infinite: each is refused on the message line and asked again,
// also when changed in modify mode.
TEST(NewStudy, NoSubjectsAndNoDoseAreAskedAgainAndTheListingNeedsNoFileName) {
  ScratchDir dir;
  std::string keys = "1y\r" + TitleKeys("Solo", "Dog") + "1y\r1\r";
  keys += "0\r1\r";            // no subjects: refused; one subject
  keys += "0\rabc\r\r7\r";     // dose 0, letters, empty: refused; dose 7
  // Modify mode: from the command line (row 23, column 40) to the subject count of group 1.
  keys += Repeat(entry_test::kUp, 15) + Repeat(entry_test::kLeft, 13) + "0\r\ry";
  keys += RecordKeys({{"1", "2"}}) + RecordKeys({{"1", "3"}});
  keys += "6y\r    8y\r";  // the screen listing: title, design, two records; exit
  const ScriptRun run = RunEntry(keys);
  EXPECT_EQ(run.started_program, "felk");
  EXPECT_EQ(BeepCount(run), 5 + 3);  // and the three letters, which the numeric fields refuse
  EXPECT_NE(run.screen_log.find("A group needs 1 subject or more: type the number again"), std::string::npos);
  EXPECT_NE(run.screen_log.find("The dose must be a number above 0: type it again"), std::string::npos);
  EXPECT_EQ(run.screen_log.find("File name ="), std::string::npos);
  EXPECT_NE(ReadFileBytes("Solo.tit").find("0,\" i.v. Injection \",1\r\n1,7,0\r\n"), std::string::npos);
  EXPECT_EQ(ReadFileBytes("Solo.inp").size(), 600u);
}

TEST(NewStudy, EmptyFirstItemIsAskedAgain) {
  ScratchDir dir;
  const ScriptRun run = RunEntry("1y\r" + std::string("\r\r") + TitleKeys("Xy", "Z") + "1y\r");
  EXPECT_EQ(BeepCount(run), 2);
  EXPECT_NE(run.screen_log.find("PLEASE SELECT THE ROUTE OF ADMINISTRATION:"), std::string::npos);
}

TEST(SimplifiedInput, OneCurveIntoSimpleFilesThenAutoComputation) {
  ScratchDir dir;
  entry_test::WriteFlag("1\r\n");
  std::string keys = TitleKeys("Aspirin", "Rat in cage") + "2y\r";
  keys += "0\rabc\r50\r";  // dose: asked again twice
  keys += "0\r3\r";        // infusion time: asked again once
  keys += RecordKeys({{"1", "5"}, {"2", "4"}});
  const ScriptRun run = RunEntry(keys);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.started_program, "felkauto");
  EXPECT_EQ(run.screen_log.find("INPUT  MENU"), std::string::npos);
  EXPECT_EQ(ReadFileBytes("SIMPLE.tit"),
            std::string(kTitleHead) + "1,\" i.v. Infusion\",1\r\n1,50,3\r\n");
  const std::string data = ReadFileBytes("SIMPLE.inp");
  ASSERT_EQ(data.size(), 300u);
  const HandRecord rec = HandDecode(data, 1);
  EXPECT_EQ(rec.data_no, 1);
  EXPECT_EQ(rec.route, 1);
  EXPECT_EQ(rec.subjects, 1);
  EXPECT_EQ(rec.dose, 50);
  EXPECT_EQ(rec.group, 1);
  EXPECT_EQ(rec.infusion, 3);
  EXPECT_EQ(rec.times, (std::vector<float>{1, 2}));
  EXPECT_EQ(rec.concs, (std::vector<float>{5, 4}));
}

// A dose or infusion time that the study files would not store as typed (beyond 1.701412E+38,
// or below the smallest normal single) is asked again, like any other unreadable value. (The
// design form of the full input takes digits and a point only, which always fit.)
TEST(SimplifiedInput, NumbersTheFilesCannotHoldAreAskedAgain) {
  ScratchDir dir;
  entry_test::WriteFlag("1\r\n");
  std::string keys = TitleKeys("Aspirin", "Rat in cage") + "2y\r";
  keys += "1e39\r-1e39\r3.4e38\r1e-45\r1e-50\r1.1e-38\r50\r";  // the dose is 50
  keys += "1e-45\r1.2e-38\r";  // the infusion time: just above the smallest normal single
  keys += RecordKeys({{"1", "5"}, {"2", "4"}});
  const ScriptRun run = RunEntry(keys);
  EXPECT_EQ(run.started_program, "felkauto") << run.LastSnapshot();
  EXPECT_EQ(ReadFileBytes("SIMPLE.tit"),
            std::string(kTitleHead) + "1,\" i.v. Infusion\",1\r\n1,50,1.2E-38\r\n");
  const std::string data = ReadFileBytes("SIMPLE.inp");
  ASSERT_EQ(data.size(), 300u);
  EXPECT_EQ(HandDecode(data, 1).dose, 50);
  EXPECT_EQ(HandDecode(data, 1).infusion, 1.2e-38f);
}

}  // namespace
}  // namespace felk
