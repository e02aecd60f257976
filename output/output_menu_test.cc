// Start-up, the OUTPUT MENU with its key rules, the display of individual data and the
// simplified output, driven through the script console.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "testing/computed_study_fixture.h"
#include "output/output_program.h"
#include "testing/test_console.h"

namespace felk {
namespace {

using testing::AbsorptionCurve;
using testing::FitResult;
using testing::MakeTitle;
using testing::MomentResult;

using Snapshot = std::vector<std::string>;  // 25 rows, trailing blanks removed

// Cuts the log at its "=== " lines, each of which opens a new snapshot. Lines before the first of
// them, lines starting with "! " and lines after the 25th row are dropped.
std::vector<Snapshot> Snapshots(const std::string& log) {
  std::vector<Snapshot> shots;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("=== ", 0) == 0) {
      shots.emplace_back();
    } else if (!shots.empty() && line.rfind("! ", 0) != 0 && shots.back().size() < 25) {
      shots.back().push_back(line);
    }
  }
  return shots;
}

// Row text from column `col` (1-based) of a snapshot row; columns count characters, not
// UTF-8 bytes.
std::string From(const Snapshot& shot, int row, int col) {
  // Rows are counted from 1. A row the snapshot does not have makes at() throw, which fails the
  // test instead of comparing nothing.
  const std::string& text = shot.at(row - 1);
  std::size_t at = 0;
  // Each step passes one lead byte and the continuation bytes after it, those whose top two bits
  // are 10. After a three-byte frame character in column 1, column 2 starts at byte 3. A row
  // shorter than `col` gives an empty string.
  for (int c = 1; c < col && at < text.size(); ++c) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(at);
}

// `len` bytes from column `col`.
std::string At(const Snapshot& shot, int row, int col, std::size_t len) {
  // The length is in bytes although the column counts characters: twelve block characters need a
  // length of 36.
  return From(shot, row, col).substr(0, len);
}

// The text must lie within a single row; words broken over two rows of a message box are not
// found.
bool AnyShotHas(const std::vector<Snapshot>& shots, const std::string& text) {
  for (const Snapshot& s : shots) {
    for (const std::string& row : s) {
      if (row.find(text) != std::string::npos) return true;
    }
  }
  return false;
}

int Beeps(const ScriptRun& run) {
  int n = 0;
  for (const std::string& s : run.sounds) n += s == "beep";
  return n;
}

// One group of two subjects, route 0 (FitsPerGroup 9): model 1 fits 1-9, moments 10, subject
// fits 11-12 (the second one failed), subject moments 13-14.
void WriteIntravenousStudy() {
  WriteSimplifiedFlag(0);
  std::vector<std::pair<int, ResultsRecord>> results;
  for (int k = 1; k <= 9; ++k) {
    // c runs 1, 2, 3 within each weight, and (k - 1) / 3 is the weight. For k = 5 this gives c = 2
    // and weight 1, so record 5 is the two-compartment fit with 1/C and WSS 1.0 + 0.5 = 1.5.
    const int c = (k - 1) % 3 + 1;
    results.push_back({k, FitResult(1, c == 1 ? 1 : c == 2 ? 2 : 3, (k - 1) / 3, c, 2 * c,
                                    1.0f + 0.1f * k, {10, 0.5f, 2, 0.1f, 1, 0.05f})});
  }
  results.push_back({10, MomentResult(1)});
  // The first subject's fit, on data record 2, is the last record written. The results file
  // therefore ends at record 11, which the test of ranges beyond the end relies on.
  ResultsRecord simplex = FitResult(2, 1, 0, 1, 2, 0.5f, {10, 0.5f});
  simplex.AlgorithmCode = kAlgorithmSimplex;
  results.push_back({11, simplex});
  testing::WriteStudy("IVSTUDY", MakeTitle(0, {2}, {100}),
                      {AbsorptionCurve(1, 100, 10), AbsorptionCurve(1, 100, 10),
                       AbsorptionCurve(1, 100, 12)},
                      results);
}

TEST(OutputMenuTest, MenuScreenKeyRulesAndConfirmation) {
  ScratchDir dir("menu_keys");
  WriteIntravenousStudy();
  // 6 and a letter beep; 3 refused with n; then 5 confirmed.
  const ScriptRun run = RunScripted(RunOutput, "felkout", "ivstudy\ry6a3n5y");
  EXPECT_EQ(run.started_program, "felk");
  // 6 is no option of this menu and "a" is no digit; the refused 3 does not beep.
  EXPECT_EQ(Beeps(run), 2);
  const std::vector<Snapshot> shots = Snapshots(run.screen_log);
  ASSERT_GE(shots.size(), 4u);
  // The first two snapshots are the file-name question and its confirmation, so the menu is the
  // third.
  const Snapshot& menu = shots[2];
  EXPECT_EQ(At(menu, 3, 34, 12), "OUTPUT  MENU");
  EXPECT_EQ(At(menu, 7, 25, 23), "1.    Routine Print Out");
  EXPECT_EQ(At(menu, 9, 25, 29), "2.    Display Individual Data");
  EXPECT_EQ(At(menu, 11, 25, 44), "3.    Correlation Plot and Error Scattergram");
  EXPECT_EQ(At(menu, 13, 25, 42), "4.    Printing of Contains in Output Files");
  EXPECT_EQ(At(menu, 15, 25, 23), "5.    Exit to Main Menu");
  EXPECT_EQ(From(menu, 23, 25), "Please Select the Option");
  EXPECT_EQ(At(menu, 4, 34, 36), "▄▄▄▄▄▄▄▄▄▄▄▄");  // 12 characters 220, 3 bytes each
  EXPECT_EQ(menu[0].substr(0, 3), "╔");
  bool asked = false, prompt_again = false;
  for (std::size_t i = 2; i < shots.size(); ++i) {
    if (From(shots[i], 23, 28) == "Option 3, Are You Sure (y/n)") asked = true;
    // The prompt counts once the question has been seen. The 24 leading blanks show that the row
    // was cleared and the prompt is back at column 25.
    if (asked && From(shots[i], 23, 1) == std::string(24, ' ') + "Please Select the Option") {
      prompt_again = true;
    }
  }
  EXPECT_TRUE(asked);
  EXPECT_TRUE(prompt_again);
  EXPECT_TRUE(AnyShotHas(shots, "Option 5, Are You Sure (y/n)"));
}

TEST(OutputMenuTest, FileNameIsConfirmedAndAMissingStudyReturnsToTheLauncher) {
  ScratchDir dir("missing_study");
  WriteSimplifiedFlag(0);
  // The first name is refused with n, the second is accepted with y, and the blank at the end
  // answers the message about the missing file.
  const ScriptRun run = RunScripted(RunOutput, "felkout", "OTHER\rnNOPE\ry ");
  EXPECT_EQ(run.started_program, "felk");
  const std::vector<Snapshot> shots = Snapshots(run.screen_log);
  ASSERT_GE(shots.size(), 3u);
  EXPECT_EQ(At(shots[0], 6, 30, 13), " File Name = ");
  EXPECT_EQ(At(shots[1], 6, 30, 19), " File Name = OTHER ");
  EXPECT_EQ(At(shots[1], 9, 30, 20), " Are You Sure (y/n) ");
  // After the refusal the question comes back with the old name blanked out.
  EXPECT_EQ(At(shots[2], 6, 30, 19), " File Name =       ");
  EXPECT_TRUE(AnyShotHas(shots, "File not found: NOPE.TIT"));
  // A study that cannot be opened must leave the printer untouched.
  EXPECT_EQ(run.printer, "");
}

TEST(OutputMenuTest, DisplayOfARangeShowsTheFirstRecordEvenWhenTheLastIsSmaller) {
  ScratchDir dir("display_range");
  WriteIntravenousStudy();
  // Range prompt: 0 beeps and asks again, then 5 to 3: only record 5.
  const std::string keys = "IVSTUDY\ry2y0\r5\r3\r" + std::string(10, ' ') + "5y";
  // The ten blanks in the keys answer the pauses of the display before 5y leaves the menu.
  const ScriptRun run = RunScripted(RunOutput, "felkout", keys);
  EXPECT_EQ(run.started_program, "felk");
  EXPECT_GE(Beeps(run), 1);
  const std::vector<Snapshot> shots = Snapshots(run.screen_log);
  EXPECT_TRUE(AnyShotHas(shots, "The Begining Record No. =5"));
  // The study's title screen, then the goodness-of-fit screen of record 5.
  EXPECT_TRUE(AnyShotHas(shots, "A pharmacokinetic study of Drugex in rat"));
  EXPECT_TRUE(AnyShotHas(shots, "Unit of Dose"));
  const Snapshot* fit = nullptr;
  for (const Snapshot& s : shots) {
    // Keeps the last screen with this heading. The pointer stays valid because `shots` is not
    // changed afterwards.
    if (At(s, 2, 10, 50) == "GOODNESS OF FITTING AND PHARMACOKINETIC PARAMETERS") fit = &s;
  }
  ASSERT_NE(fit, nullptr);
  EXPECT_EQ(At(*fit, 3, 3, 55), "MODEL:        Two-compartment Model with i.v. Injection");
  EXPECT_EQ(At(*fit, 4, 3, 14), "Record No. 5  ");
  EXPECT_EQ(At(*fit, 4, 43, 17), "Mean of Group  1 ");
  EXPECT_EQ(At(*fit, 5, 3, 40), "Algorithm = Marquardt                   ");
  EXPECT_EQ(At(*fit, 5, 43, 14), "Weight =  1/C ");
  EXPECT_EQ(At(*fit, 7, 43, 10), "WSS = 1.5 ");
  EXPECT_EQ(At(*fit, 10, 43, 12), "Run test:  1");
  EXPECT_EQ(At(*fit, 12, 5, 69), "Parameter      Unit                  Value             Standand Error");
  EXPECT_EQ(At(*fit, 14, 5, 2), "A ");
  EXPECT_EQ(At(*fit, 14, 60, 11), "  .1000E+01");
  EXPECT_EQ(At(*fit, 14, 20, 5), "ug/ml");
  // The four parameters of the two-compartment model fill rows 14 to 17, so the closing rule falls
  // in row 18.
  EXPECT_EQ(At(*fit, 18, 2, 3), "─");
  // The range 5 to 3 must stop after its first record and not run on to the next one.
  EXPECT_FALSE(AnyShotHas(shots, "Record No. 6 "));
  // The parameter table of record 5 with its secondary values (V (c) = 100 / 12).
  EXPECT_TRUE(AnyShotHas(shots, "                   PHARMACOKINETIC PARAMETERS"));
  // V (c) is the dose over the sum of the two coefficients: 100 / (10 + 2) = 8.333333.
  EXPECT_TRUE(AnyShotHas(shots, "    V (c)        (mg)/(ug/ml)              8.333333"));
}

TEST(OutputMenuTest, DisplayOfARecordWithoutResult) {
  ScratchDir dir("display_failed");
  WriteIntravenousStudy();
  // Record 12 never written, inside the file that record 13 ends.
  ResultsFile file;
  ASSERT_TRUE(file.Open("IVSTUDY.OUT"));
  // Writing record 13 makes the file long enough to contain 12. Without it the range would lie
  // beyond the end, and another message would come up.
  ASSERT_TRUE(file.Write(13, MomentResult(3)));
  // Closed before the program under test opens the same file.
  file.Close();
  const ScriptRun run = RunScripted(RunOutput, "felkout", "IVSTUDY\ry2y12\r12\r  5y");
  EXPECT_EQ(run.started_program, "felk");
  EXPECT_TRUE(AnyShotHas(Snapshots(run.screen_log),
                         "No data or computation fail in record no.: 12"));
}

// A range wholly beyond the last record (11) gets one message box and one key, whichever
// listing asked for it; nothing is printed for it.
TEST(OutputMenuTest, ARangeBeyondTheResultsFileGetsOneMessage) {
  // The three cases reach the range question through the display, the plots and the individual
  // printout. In the last one 40 to 3 counts as record 40 alone, hence the singular wording; its
  // extra 7y leaves the routine menu.
  const struct {
    const char* keys;
    const char *first_row, *second_row;  // rows 6 and 7 of the box
  } cases[] = {
      {"IVSTUDY\ry2y14\r35\r 5y", "Records 14 to 35 are beyond the end of",
       "IVSTUDY.OUT, which holds 11 records"},
      {"IVSTUDY\ry3y14\r35\r 5y", "Records 14 to 35 are beyond the end of",
       "IVSTUDY.OUT, which holds 11 records"},
      {"IVSTUDY\ry1y5y40\r3\r 7y5y", "Record 40 is beyond the end of IVSTUDY.OUT,",
       "which holds 11 records"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ScratchDir dir("range_beyond");
    WriteIntravenousStudy();
    const ScriptRun run = RunScripted(RunOutput, "felkout", c.keys);
    EXPECT_EQ(run.started_program, "felk");
    // The keys hold one blank for the box. Were a second pause to come up, it would swallow the
    // start of the next choice.
    EXPECT_EQ(run.unread_keys, "");
    const std::vector<Snapshot> shots = Snapshots(run.screen_log);
    int boxes = 0;
    for (const Snapshot& s : shots) {
      // rfind with position 0 tests whether the row starts with the text. Screens without the box
      // are passed over.
      if (At(s, 6, 17, 46).rfind(c.first_row, 0) != 0) continue;
      ++boxes;
      // The second row is compared over the full 46 characters, so that remains of an earlier text
      // in the box would show.
      EXPECT_EQ(At(s, 7, 17, 46), c.second_row + std::string(46 - strlen(c.second_row), ' '));
    }
    EXPECT_EQ(boxes, 1);
    EXPECT_FALSE(AnyShotHas(shots, "No data or computation fail"));
    EXPECT_EQ(run.printer.find("No data"), std::string::npos) << run.printer;
  }
}

TEST(OutputMenuTest, SimplexRecordShowsNoStandardErrorsOnTheScreenButPrintsThem) {
  ScratchDir dir("display_simplex");
  WriteIntravenousStudy();
  const std::string spare(8, ' ');
  // The same record goes to the screen by option 2 and to the printer by options 1 and 5. The
  // eight blanks are more than enough for the pauses; any left over reach a menu, where a blank is
  // no option.
  const ScriptRun run = RunScripted(
      RunOutput, "felkout", "IVSTUDY\ry2y11\r11\r" + spare + "1y5y11\r11\r" + spare + "7y5y");
  EXPECT_EQ(run.started_program, "felk");
  const std::vector<Snapshot> shots = Snapshots(run.screen_log);
  // The checks inside the loop run when a screen matches. The two flags make sure that each screen
  // was seen at all.
  bool fit_screen = false, table_screen = false;
  for (const Snapshot& s : shots) {
    if (At(s, 2, 10, 50) == "GOODNESS OF FITTING AND PHARMACOKINETIC PARAMETERS") {
      fit_screen = true;
      EXPECT_EQ(At(s, 5, 3, 21), "Algorithm =  Simplex ");
      EXPECT_EQ(At(s, 14, 5, 2), "C0");
      // The column of standard errors is expected blank here, while the printer check below finds
      // 1.00000 for the same parameter.
      EXPECT_EQ(At(s, 14, 60, 20), std::string(20, ' '));
    }
    if (At(s, 1, 1, 45) == "                   PHARMACOKINETIC PARAMETERS") {
      table_screen = true;
      EXPECT_EQ(From(s, 5, 1), "    C0           ug/ml                    10.000000");
    }
  }
  EXPECT_TRUE(fit_screen);
  EXPECT_TRUE(table_screen);
  EXPECT_NE(run.printer.find("     C0            ug/ml                   10.00000             1.00000"),
            std::string::npos)
      << run.printer;
}

// Before any computation there is nothing to show: the study is named at the file-name
// question (the simplified system names its SIMPLE files at once) and the launcher comes
// back, as for a study without its title file.
TEST(OutputMenuTest, AStudyWithoutResultsReturnsToTheLauncher) {
  // The cases are a missing results file, an empty one, and the simplified system, which asks for
  // no name. The name is typed in lower case, finds the NORES files and appears in the message as
  // typed.
  const struct {
    bool simplified, empty_file;
    const char *base, *keys, *first_row;
  } cases[] = {
      {false, false, "NORES", "nores\ry 1y", "No results in nores.OUT:"},
      {false, true, "NORES", "nores\ry 1y", "No results in nores.OUT:"},
      {true, false, "SIMPLE", " 1y", "No results in SIMPLE.OUT:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_row + std::string(c.empty_file ? " empty" : ""));
    ScratchDir dir("no_results");
    WriteSimplifiedFlag(c.simplified ? 1 : 0);
    WriteTitle(std::string(c.base) + ".TIT", MakeTitle(0, {1}, {10}));
    if (c.empty_file) {
      ResultsFile file;
      // Opening and closing without a write leaves a file that holds no record.
      ASSERT_TRUE(file.Open(std::string(c.base) + ".OUT"));
      file.Close();
    }
    const ScriptRun run = RunScripted(RunOutput, "felkout", c.keys);
    EXPECT_EQ(run.started_program, "felk");
    // The blank answers the message. The 1y after it would pick an option if the menu came up, so
    // it must be left unread.
    EXPECT_EQ(run.unread_keys, "1y");  // the menu never came
    const Snapshot last = Snapshots(run.screen_log).back();
    EXPECT_EQ(At(last, 6, 17, 46), c.first_row + std::string(46 - strlen(c.first_row), ' '));
    EXPECT_EQ(At(last, 7, 17, 46), "compute the study first" + std::string(23, ' '));
  }
}

TEST(OutputMenuTest, AMissingDataFileIsNamedAndTheMenuComesBack) {
  ScratchDir dir("missing_data");
  WriteIntravenousStudy();
  std::remove("IVSTUDY.INP");
  // 4y meets the missing file and the blank answers its message. Then 1y1y prints the titles from
  // the routine menu, and 7y5y goes back and leaves.
  const ScriptRun run = RunScripted(RunOutput, "felkout", "IVSTUDY\ry4y 1y1y7y5y");
  EXPECT_EQ(run.started_program, "felk");
  const std::vector<Snapshot> shots = Snapshots(run.screen_log);
  EXPECT_TRUE(AnyShotHas(shots, "File not found: IVSTUDY.INP"));
  // The title files print without the other two.
  EXPECT_NE(run.printer.find("A PHARMACOKINETIC STUDY OF Drugex IN rat"), std::string::npos);
  // The computation list must not have started printing before the missing file was noticed.
  EXPECT_EQ(run.printer.find("LIST OF COMPUTATION DATA"), std::string::npos);
}

// The simplified system: one group of one subject, extravenous, FitsPerGroup 6.
void WriteSimpleStudy(float weight2_two_compartment_wss) {
  WriteSimplifiedFlag(1);
  std::vector<std::pair<int, ResultsRecord>> results;
  // Rows are the three weights, columns the one- and two-compartment fits. The parameter replaces
  // the two-compartment value of the second weight, the one the F test is checked on.
  const float wss[3][2] = {{10, 9}, {10, weight2_two_compartment_wss}, {10, 1}};
  for (int w = 0; w < 3; ++w) {
    // One-compartment fits take the odd records and two-compartment fits the even ones. The second
    // weight, w = 1, therefore has records 3 and 4, the two that the test chooses between.
    results.push_back({2 * w + 1, FitResult(1, 7, w, 1, 3, wss[w][0], {10, 0.2f, 1})});
    results.push_back({2 * w + 2, FitResult(1, 9, w, 2, 5, wss[w][1], {8, 0.3f, 2, 0.1f, 1})});
  }
  results.push_back({7, MomentResult(1)});
  testing::WriteStudy("SIMPLE", MakeTitle(2, {1}, {100}),
                      {AbsorptionCurve(1, 100, 10), AbsorptionCurve(1, 100, 10)}, results);
}

TEST(SimplifiedOutputTest, RecordChosenForWeightTwo) {
  struct Case {
    float wss;          // two compartments, weight 1/C (one compartment: 10)
    const char* cell;   // F = ((10 - wss) / 2) / (wss / 7)
    const char* chosen;
  };
  // With WSS 2, F = 4 / (2 / 7) = 14, so the larger model is worth its two extra parameters and
  // record 4 is chosen. With WSS 8, F = 1 / (8 / 7) = 0.875, and the smaller model in record 3
  // stays.
  const Case cases[] = {{2, " P<0.01", "Record No. :  4 "}, {8, " P>0.05", "Record No. :  3 "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    // Skipping three characters of the cell leaves "0.01" or "0.05", which gives each case its own
    // directory without a comparison sign in the name.
    ScratchDir dir(std::string("simplified_") + (c.cell + 3));
    WriteSimpleStudy(c.wss);
    // Weight 1 first (its record's two plots take a key each), then weight 2, then stop.
    const ScriptRun run = RunScripted(RunOutput, "felkout", "  y\r2\r  n\r");
    EXPECT_EQ(run.started_program, "felk");
    EXPECT_EQ(run.unread_keys, "");
    const std::string& lp = run.printer;
    // Weight 1: F = (.5) / (9/7) < 1: record 1.
    const std::size_t first = lp.find("Record No. :  1 ");
    ASSERT_NE(first, std::string::npos) << lp;
    // The search starts at the record chosen for the first weight, so it finds the F table of the
    // second weight and not the one before it. The checks that follow start from this table for
    // the same reason.
    const std::size_t second_table = lp.find("F TEST    BETWEEN MODELS FOR MEAN ( 1 )", first);
    ASSERT_NE(second_table, std::string::npos);
    EXPECT_NE(lp.find(std::string("         P value             ") + c.cell, second_table),
              std::string::npos);
    EXPECT_NE(lp.find(c.chosen, second_table), std::string::npos);
    const std::vector<Snapshot> shots = Snapshots(run.screen_log);
    EXPECT_TRUE(AnyShotHas(shots, "Try Another Weight (y/n)"));
    EXPECT_TRUE(AnyShotHas(shots, " 2  -  1/C"));
    EXPECT_TRUE(AnyShotHas(shots, "Weight ="));
  }
}

TEST(SimplifiedOutputTest, AWeightOutsideOneToThreeEnds) {
  ScratchDir dir("simplified_bad_weight");
  WriteSimpleStudy(2);
  // The two blanks answer the plots of the first weight and y asks for another. 4 is then refused,
  // and the program ends without asking again, so no key is left over.
  const ScriptRun run = RunScripted(RunOutput, "felkout", "  y\r4\r");
  EXPECT_EQ(run.started_program, "felk");
  EXPECT_EQ(run.unread_keys, "");
}

}  // namespace
}  // namespace felk
