// The listings: every record through the forms on the screen, and the printer's columns.
#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "data_entry/test_support.h"

namespace felk {
namespace {

using entry_test::RunEntry;
using entry_test::WriteStudy;

// A printer line with each text starting at its print column.
std::string Placed(const std::vector<std::pair<int, std::string>>& items) {
  std::string line;
  for (const auto& [col, text] : items) {
    // Columns count from 1, so the line is padded to col - 1 characters: after "Time", column 10
    // needs five blanks. A text whose column is already passed is joined on without a gap, so
    // items must come in column order.
    if (static_cast<int>(line.size()) < col - 1) line.resize(col - 1, ' ');
    line += text;
  }
  return line;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // Empty lines are kept, which the fixed indexes in the tests rely on; a newline at the very end
  // adds no further line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(PrinterListing, ColumnsOfTitleDesignAndPairs) {
  ScratchDir dir;
  // Group 1 of 5 subjects with infusion time 2, group 2 of none with infusion time 0;
  // record 7 (subject 5) holds 7 pairs.
  StudyTitle title = WriteStudy("TEST", 1, {5, 0});
  title.GroupTable[1].InfusionTime = 0;
  ASSERT_TRUE(WriteTitle("TEST.TIT", title).ok);
  // 7y picks and confirms the printer listing, TEST answers the file name question and 8y leaves
  // the menu.
  const ScriptRun run = RunEntry(
      "7y\r"
      "TEST\r"
      "8y\r");
  EXPECT_EQ(run.started_program, "felk");
  const std::vector<std::string> lines = Lines(run.printer);
  ASSERT_GE(lines.size(), 17u);
  // Eleven title items fill indexes 0 to 10, then come two empty lines, the route, the heading,
  // one line for each of the two groups and the separator at 17.
  EXPECT_EQ(lines[0], Placed({{1, "Drug or File Name"}, {40, "TEST "}}));
  EXPECT_EQ(lines[10], Placed({{1, "Unit of Dose"}, {40, "mg "}}));
  EXPECT_EQ(lines[11], "");
  EXPECT_EQ(lines[12], "");
  EXPECT_EQ(lines[13], Placed({{1, " i.v. Infusion"}, {30, "Total dosage group  2 "}}));
  EXPECT_EQ(lines[14], " Group       Subject          Dose");
  EXPECT_EQ(lines[15], Placed({{1, " 1 "}, {15, " 5 "}, {30, " 100 "}, {60, "Infusion Time= 2 "}}));
  EXPECT_EQ(lines[16], Placed({{1, " 2 "}, {15, " 0 "}, {30, " 200 "}}));
  EXPECT_EQ(lines[17], std::string(78, '-'));

  EXPECT_TRUE(HasLine(lines, Placed({{2, "Mean data of group. 2 "}, {40, "Data No. 2 "}})));
  EXPECT_TRUE(HasLine(lines, Placed({{1, "Subject no.  5 "}, {40, "Data No. 7 "}})));
  std::vector<std::pair<int, std::string>> numbers, times, concs;
  for (int k = 1; k <= 7; ++k) {
    // In record 7, pair 3 has time 73.00 and concentration 7.300. Its number starts at column 31
    // and ends at 35, where both decimal points stand.
    numbers.push_back({10 * k + 1, "    " + std::to_string(k)});
    times.push_back({10 * k, "   7" + std::to_string(k) + ".00"});
    concs.push_back({10 * k, "    7." + std::to_string(k) + "00"});
  }
  times.insert(times.begin(), {1, "Time"});
  concs.insert(concs.begin(), {1, "Conc"});
  EXPECT_TRUE(HasLine(lines, Placed(numbers)));
  EXPECT_TRUE(HasLine(lines, Placed(times)));
  EXPECT_TRUE(HasLine(lines, Placed(concs)));
  // Seven records, each followed by the separator and an empty line.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(78, '-')), 8);
}

TEST(PrinterListing, MoreThanSevenPairsContinueOnFurtherLines) {
  ScratchDir dir;
  WriteStudy("TEST", 0, {7});  // record 8 holds 8 pairs
  const ScriptRun run = RunEntry(
      "7y\r"
      "TEST\r"
      "8y\r");
  const std::vector<std::string> lines = Lines(run.printer);
  // One group mean and seven subjects make eight records. Pair 8 of the last one is alone in the
  // second block, so it takes the column of pair 1.
  EXPECT_TRUE(HasLine(lines, Placed({{1, "Time"}, {10, "   88.00"}})));
  EXPECT_TRUE(HasLine(lines, Placed({{11, "    8"}})));
}

TEST(ScreenListing, TitleDesignAndEveryRecord) {
  ScratchDir dir;
  WriteStudy("TEST", 0, {2});
  // Five key presses are needed: the title, the design and three records (one group mean and two
  // subjects) each wait for one.
  const ScriptRun run = RunEntry(
      "6y\r"
      "TEST\r"
      "    "
      " "
      "8y\r");
  EXPECT_EQ(run.started_program, "felk");
  const std::string& log = run.screen_log;
  const std::size_t title = log.find("A Pharmcokinetics Study of TEST  in ");
  const std::size_t design = log.find("DATA  STRUCTURE");
  const std::size_t mean = log.find("Mean : 1");
  const std::size_t subject2 = log.find("Subject No.: 2");
  ASSERT_NE(title, std::string::npos);
  ASSERT_NE(subject2, std::string::npos);
  // find gives npos, the largest value, for a missing text, so a missing design or mean also
  // breaks this chain.
  EXPECT_LT(title, design);
  EXPECT_LT(design, mean);
  EXPECT_LT(mean, subject2);
  EXPECT_NE(log.find("Press ANY KEY to CONTINUE"), std::string::npos);
}

}  // namespace
}  // namespace felk
