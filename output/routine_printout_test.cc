// The routine printouts of a computed study, driven through the script console.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "testing/computed_study_fixture.h"
#include "output/criteria_tables.h"
#include "pk/output_names.h"
#include "output/output_program.h"
#include "testing/test_console.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

using testing::AbsorptionCurve;
using testing::FitResult;
using testing::MakeTitle;
using testing::MomentResult;

// Extravenous study "DRUGEX": two groups of two subjects, doses 100 and 200. FitsPerGroup 6:
// mean fits 1-12, mean moments 13-14, subject fits 15-18, subject moments 19-22,
// LastAutoRecord 22.
void WriteComputedStudy() {
  WriteSimplifiedFlag(0);
  const StudyTitle title = MakeTitle(2, {2, 2}, {100, 200});
  // Data records 1 and 2 are the group means, and 3 to 6 the subjects, two to a group. The results
  // refer to these numbers, so a subject's number is its data number less the two groups: data
  // record 5 is subject 3.
  std::vector<CtRecord> data = {AbsorptionCurve(1, 100, 10), AbsorptionCurve(2, 200, 20),
                                AbsorptionCurve(1, 100, 10), AbsorptionCurve(1, 100, 12),
                                AbsorptionCurve(2, 200, 20), AbsorptionCurve(2, 200, 22)};
  std::vector<std::pair<int, ResultsRecord>> results;
  // Mean fits: weight w, model 7 (one compartment, 3 parameters) then 9 (two, 5 parameters).
  const float wss[2][3][2] = {{{10, 4}, {10, 2}, {10, 8}}, {{5, 4.5f}, {6, 0.5f}, {0, 0}}};
  for (int g = 1; g <= 2; ++g) {
    for (int w = 0; w < 3; ++w) {
      // Each group takes six numbers and each weight two of them: group 2 with w = 1 gives base 8,
      // so its fits are records 9 and 10.
      const int base = (g - 1) * 6 + w * 2;
      results.push_back({base + 1, FitResult(g, 7, w, 1, 3, wss[g - 1][w][0], {10, 0.2f, 1})});
      results.push_back(
          {base + 2, FitResult(g, 9, w, 2, 5, wss[g - 1][w][1], {10, 0.2f, 0, 0.3f, 1})});
    }
    results.push_back({12 + g, MomentResult(g)});
  }
  results.push_back({15, FitResult(3, 7, 1, 1, 3, 0.5f, {10, 0.2f, 1})});
  results.push_back({16, FitResult(4, 7, 1, 1, 3, 0.7f, {12, 0.2f, 1})});
  results.push_back({17, FitResult(5, 7, 1, 1, 3, 0.6f, {20, 0.25f, 1.25f})});
  ResultsRecord failed = FitResult(6, 7, 1, 0, 3, 0);
  // The code is set after the record is built, so record 18 is present in the file but counts as
  // failed. The tests need both: it keeps its place in the lists and stays out of the means.
  failed.AlgorithmCode = kAlgorithmFailed;
  results.push_back({18, failed});
  for (int k = 0; k < 4; ++k) results.push_back({19 + k, MomentResult(3 + k)});
  // Records of the user: one inside the listed range (up to 2 x 22), one beyond it.
  results.push_back({30, FitResult(4, 6, 0, 1, 4, 0.3f, {12, 0.2f, 1, 0.25f})});
  // Records 23 to 29 and 31 to 49 are not given any result, so the listings must pass over these
  // gaps without printing a row.
  results.push_back({50, FitResult(5, 7, 2, 1, 3, 0.3f, {20, 0.25f, 1.25f})});
  testing::WriteStudy("DRUGEX", title, data, results);
}

// Line ends are dropped and a final one adds no empty entry, so an index into the result is the
// position of the printed line counted from 0.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Index of the first line at or after `from` that starts with `prefix`, or -1.
int Find(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
  for (int i = from; i < static_cast<int>(lines.size()); ++i) {
    // Searching backwards from position 0 can match only at the very start, so a title that
    // appears further along a line is not taken.
    if (lines[i].rfind(prefix, 0) == 0) return i;
  }
  // Callers check for -1 before they add offsets or search on from the result, since a negative
  // index would read outside the vector.
  return -1;
}

// The argument is a copy, so the printed line keeps its padding. Comparisons use this where
// columns are filled up with blanks; a line of blanks only becomes empty.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Plots and caption screens take a key each; spare blanks at a menu prompt only beep.
const std::string kPlotKeys(12, ' ');

// Follows the printout of both groups. Each search starts from the last title found, so the test
// also fixes the order: criteria and then F test for group 1, followed by the same pair for group
// 2.
TEST(RoutinePrintoutTest, SelectionOfModels) {
  ScratchDir dir("selection_of_models");
  WriteComputedStudy();
  // The study is written as DRUGEX and typed in small letters, so the run also depends on the name
  // being found without regard to case.
  const ScriptRun run =
      RunScripted(RunOutput, "felkout", "drugex\ry1y2y" + kPlotKeys + "7y5y");
  EXPECT_EQ(run.started_program, "felk");
  const std::vector<std::string> lp = Lines(run.printer);
  int at = Find(lp, "        CRITERIA FOR GOODNESS OF FITTING FOR MEAN ( 1 )");
  // A missing title has to stop the test here, because the checks below index from it. The whole
  // printout is shown to help find the cause.
  ASSERT_GE(at, 0) << run.printer;
  const std::vector<std::string> head = {
      std::string(79, '-'),
      "Rec.          No.  Weighted                 Goodness  Max.   Max.           Run",
      "No. Mean WT         Sum of       R     R       of    Error  Error   AIC",
      "     no.     Comp  Squares          Squares    Fit   C-Cl     %            Test",
      std::string(79, '-')};
  // The five heading lines fill at + 1 to at + 5, which puts the row of record k at at + 5 + k and
  // the closing rule at at + 12.
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lp[at + 1 + i], head[i]);
  // Six criteria rows, record numbers 1 to 6, then the closing rule.
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(lp[at + 5 + k].substr(0, 3), "  " + std::to_string(k)) << lp[at + 5 + k];
  }
  EXPECT_EQ(lp[at + 12], std::string(79, '-'));
  EXPECT_EQ(lp[at + 6].substr(8, 10), "  1     1 ");

  // Group 1: weight 1 F = 3 / (4/7) = 5.25 (P .0405), weight 1/C F = 14 (P .0036),
  // weight 1/C/C F = .875.
  at = Find(lp, "            F TEST    BETWEEN MODELS FOR MEAN ( 1 )", at);
  ASSERT_GE(at, 0);
  EXPECT_EQ(lp[at + 1], std::string(52, '-'));
  EXPECT_EQ(lp[at + 2], "                       Between 1 and 2 compartment");
  // The numerator is the drop in the weighted sum per added parameter, (10 - 4) / 2 = 3, and the
  // denominator is the larger model's sum over its 7 degrees of freedom. Each weight takes two
  // lines, first F and then P.
  EXPECT_EQ(TrimRight(lp[at + 4]), "F value (Weight   1  )        5.25");
  EXPECT_EQ(TrimRight(lp[at + 5]), "         P value              P<0.05");
  EXPECT_EQ(TrimRight(lp[at + 6]), "F value (Weight  1/C )        14");
  EXPECT_EQ(TrimRight(lp[at + 7]), "         P value              P<0.01");
  EXPECT_EQ(TrimRight(lp[at + 9]), "         P value              P>0.05");
  // Group 2 has its own table; its weight 1/C/C has no fits and stays blank.
  at = Find(lp, "        CRITERIA FOR GOODNESS OF FITTING FOR MEAN ( 2 )", at);
  ASSERT_GE(at, 0);
  at = Find(lp, "            F TEST    BETWEEN MODELS FOR MEAN ( 2 )", at);
  ASSERT_GE(at, 0);
  // Group 2 with weight 1/C drops from 6 to 0.5, so F = 2.75 / (0.5 / 7) = 38.5, far enough out
  // for the smallest P class.
  EXPECT_EQ(TrimRight(lp[at + 7]), "         P value              P<0.001");
  EXPECT_EQ(TrimRight(lp[at + 8]), "F value (Weight 1/C/C)");
}

// Checks the three batch tables in print order: criteria, primary parameters with their
// statistics, and secondary parameters over two pages. Record 18 shows how a failed fit is treated
// in each of them.
TEST(RoutinePrintoutTest, BatchRecords) {
  ScratchDir dir("batch_records");
  WriteComputedStudy();
  const ScriptRun run = RunScripted(RunOutput, "felkout", "DRUGEX\ry1y3y7y5y");
  const std::vector<std::string> lp = Lines(run.printer);
  int at = Find(lp, "              CRITERIA FOR GOODNESS OF FITTING FOR BATCH DATA");
  ASSERT_GE(at, 0) << run.printer;
  EXPECT_EQ(lp[at + 1], "Algorithm : Marquardt");
  EXPECT_EQ(lp[at + 2], "Model :   One-compartment Model with 1st Order Absrption ");
  EXPECT_EQ(lp[at + 3], " ");
  EXPECT_EQ(lp[at + 6], "No. Subj WT         Sum of       R     R       of    Error  Error   AIC");
  // Subjects 1, 2 of group 1 and 1, 2 of group 2; the last one failed.
  EXPECT_EQ(lp[at + 9].substr(0, 18), " 15  1   1/C    1 ");
  EXPECT_EQ(lp[at + 11].substr(0, 8), " 17  3  ");  // subject no. = DataNo - G
  // The failed fit keeps its row and its record number, with the message in place of the values.
  EXPECT_EQ(lp[at + 12], " 18                No data in record");

  at = Find(lp, "                        PRIMARY PHARMACOKINETIC PARAMETERS:", at);
  ASSERT_GE(at, 0);
  EXPECT_EQ(TrimRight(lp[at + 3]), "            A           ke          ka");
  EXPECT_EQ(TrimRight(lp[at + 4]), "            ug/ml       1/h         1/h");
  EXPECT_EQ(lp[at + 6], "Group  1 ");
  EXPECT_EQ(lp[at + 7], "  1        10.0000      0.2000      1.0000");
  EXPECT_EQ(lp[at + 8], "  2        12.0000      0.2000      1.0000");
  EXPECT_EQ(lp[at + 9], std::string(79, '-'));
  // A is 10 and 12, so the mean is 11. The deviation divides by n - 1, giving the square root of
  // 2, and the standard error divides that by the square root of 2 again, giving 1.
  EXPECT_EQ(lp[at + 10], " Mean      11.0000      0.2000      1.0000");
  EXPECT_EQ(lp[at + 11], " S.D.       1.4142      0.0000      0.0000");
  EXPECT_EQ(lp[at + 12], " S.E.       1.0000      0.0000      0.0000");
  // Group 2: one subject with a result: a mean, no spread.
  at = Find(lp, "Group  2 ", at);
  ASSERT_GE(at, 0);
  // The mean comes three lines below the heading, after one subject row and the rule. The failed
  // subject has no row and no share in the mean, which equals the values of record 17.
  EXPECT_EQ(lp[at + 3], " Mean      20.0000      0.2500      1.2500");
  // With one subject n - 1 is 0, so the label is printed without figures.
  EXPECT_EQ(lp[at + 4], " S.D.  ");

  // Secondary parameters of model 7: seven values, two pages.
  at = Find(lp, "              SECONDARY PHARMACOKINETIC PARAMETERS FOR BATCH DATA:", at);
  ASSERT_GE(at, 0);
  EXPECT_EQ(lp[at + 1], std::string(80, '-'));
  EXPECT_EQ(TrimRight(lp[at + 2]),
            "        t1/2(ka)     t1/2(ke)     T(peak)      C(max)       AUC          CL/f(s)");
  EXPECT_EQ(lp[at + 5], " Group  1 ");
  // Subject 1: ka 1, ke .2, A 10, dose 100: t1/2(ka) = .6931472, AUC = 40, CL/f = 2.5.
  EXPECT_EQ(lp[at + 6].substr(0, 30), " 1          0.6931      3.4657");
  // AUC is A/ke - A/ka = 10/0.2 - 10/1 = 40, and the clearance is the dose over it, 100 / 40 =
  // 2.5.
  EXPECT_NE(lp[at + 6].find("     40.0000      2.5000"), std::string::npos) << lp[at + 6];
  // Group 2 subject 1 uses its own dose 200: CL/f = 200 / (20/.25 - 20/1.25) = 3.125.
  at = Find(lp, " Group  2 ", at);
  ASSERT_GE(at, 0);
  EXPECT_NE(lp[at + 1].find("      3.1250"), std::string::npos) << lp[at + 1];
  // Subjects are numbered within their group here, so record 18 is subject 2. Its number is
  // printed although it has no values, unlike in the primary table.
  EXPECT_EQ(lp[at + 2], " 2 ");
  // The search starts inside page 1, below its title, so the next match must be page 2.
  const int page2 =
      Find(lp, "              SECONDARY PHARMACOKINETIC PARAMETERS FOR BATCH DATA:", at);
  ASSERT_GE(page2, 0);
  EXPECT_EQ(lp[page2 + 1], " ");
  // Six of the seven values fit on page 1, which leaves one column here. The blank line after the
  // title moves the column heading one line further down than on page 1.
  EXPECT_EQ(TrimRight(lp[page2 + 3]), "        V/f(c)");
}

// The "Model :" and "Group" lines of the table that starts at the line `title` (found from
// `at`, which is left there), up to the next five blank lines.
std::vector<std::string> TableSkeleton(const std::vector<std::string>& lp, const std::string& title,
                                       int& at) {
  std::vector<std::string> skeleton;
  at = Find(lp, title, at);
  if (at < 0) return skeleton;
  int i = at + 1;
  if (i < static_cast<int>(lp.size()) && lp[i] == " ") ++i;  // a second page's blank line
  for (; i < static_cast<int>(lp.size()) && lp[i] != " "; ++i) {
    // The primary table prints "Group" at position 0 and the secondary one at position 1, and both
    // are accepted. When the word is absent, find returns the largest size value, which fails the
    // comparison.
    if (lp[i].rfind("Model :", 0) == 0 || lp[i].find("Group ") <= 1) skeleton.push_back(lp[i]);
  }
  return skeleton;
}

// Group 1 of model 7, group 2 of models 9 and 7 (its second subject failed with model 9),
// group 3 of model 7 again: every block whose labels are not those in force is headed.
TEST(RoutinePrintoutTest, BatchGroupsOfDifferentModels) {
  ScratchDir dir("batch_models");
  WriteSimplifiedFlag(0);
  // One mean curve for each of the three groups comes first, so the subjects added below have data
  // numbers 4 to 10.
  std::vector<CtRecord> data = {AbsorptionCurve(1, 100, 10), AbsorptionCurve(2, 100, 10),
                                AbsorptionCurve(3, 100, 10)};
  // The two comparisons each add 1 to the group: k = 0 and 1 give group 1, 2 to 4 give group 2, 5
  // and 6 give group 3, matching the subject counts 2, 3 and 2 in the title.
  for (int k = 0; k < 7; ++k) data.push_back(AbsorptionCurve(1 + (k >= 2) + (k >= 5), 100, 10));
  const std::vector<float> p7 = {10, 0.2f, 1}, p9 = {8, 0.5f, 2, 0.1f, 1.5f};
  // Data record 7 is the second subject of group 2. It carries model 9 in spite of the failure,
  // and that model decides which block it belongs to.
  ResultsRecord failed = FitResult(7, 9, 1, 2, 5, 0);
  failed.AlgorithmCode = kAlgorithmFailed;
  // FitsPerGroup 6: subject fits 22-28, their moments 29-35.
  std::vector<std::pair<int, ResultsRecord>> results = {
      {1, FitResult(1, 7, 0, 1, 3, 1, p7)},       {22, FitResult(4, 7, 1, 1, 3, 0.5f, p7)},
      {23, FitResult(5, 7, 1, 1, 3, 0.5f, p7)},   {24, FitResult(6, 9, 1, 2, 5, 0.5f, p9)},
      {25, failed},                               {26, FitResult(8, 7, 1, 1, 3, 0.5f, p7)},
      {27, FitResult(9, 7, 1, 1, 3, 0.5f, p7)},   {28, FitResult(10, 7, 1, 1, 3, 0.5f, p7)}};
  testing::WriteStudy("MODELS", MakeTitle(2, {2, 3, 2}, {100, 100, 100}), data, results);
  const ScriptRun run = RunScripted(RunOutput, "felkout", "MODELS\ry1y3y7y5y");
  const std::vector<std::string> lp = Lines(run.printer);
  const std::string m7 = "Model :" + ModelName(7), m9 = "Model :" + ModelName(9);
  int at = Find(lp, "              CRITERIA FOR GOODNESS OF FITTING FOR BATCH DATA");
  ASSERT_GE(at, 0) << run.printer;
  // The criteria heading names both models, in the order in which the subject records first use
  // them.
  EXPECT_EQ(lp[at + 2], m7);
  EXPECT_EQ(lp[at + 3], m9);

  // Group 1 comes first without a Model line, and the later blocks each have theirs before the
  // Group line. Group 2 appears twice, its model 7 block ahead of its model 9 block.
  EXPECT_EQ(TableSkeleton(lp, "                        PRIMARY PHARMACOKINETIC PARAMETERS:", at),
            (std::vector<std::string>{"Group  1 ", m7, "Group  2 ", m9, "Group  2 ", m7,
                                      "Group  3 "}));
  // The table opens under the labels of the first subject's model.
  EXPECT_EQ(TrimRight(lp[at + 3]), "            A           ke          ka");
  const int nine = Find(lp, m9, at);
  EXPECT_EQ(TrimRight(lp[nine + 2]), "            A           alpha       B           beta        Ka");
  EXPECT_EQ(lp[nine + 5], "Group  2 ");
  EXPECT_EQ(lp[nine + 6], "  1         8.0000      0.5000      2.0000      0.1000      1.5000");
  EXPECT_EQ(lp[nine + 7], std::string(79, '-'));  // the failed subject has no row

  const std::vector<std::string> secondary = {" Group  1 ", m7, " Group  2 ", m9, " Group  2 ",
                                              m7, " Group  3 "};
  const std::string title = "              SECONDARY PHARMACOKINETIC PARAMETERS FOR BATCH DATA:";
  // This call moves at to the title of the first secondary page, and the search for model 9 below
  // relies on that position.
  EXPECT_EQ(TableSkeleton(lp, title, at), secondary);
  // Model 9's block lists its failed subject without values.
  const int nine_secondary = Find(lp, m9, at);
  EXPECT_EQ(TrimRight(lp[nine_secondary + 2]).substr(0, 20), "        V/f (c)     ");
  EXPECT_EQ(lp[nine_secondary + 7], " 2 ");
  // Find also tests the line it starts from, so without this step the first page would be compared
  // twice and the second not at all.
  ++at;
  EXPECT_EQ(TableSkeleton(lp, title, at), secondary);  // page 2: V/f(c) of 7, 7-11 of 9
}

// Up to record 22 the list has one row per record, so record n stands at at + 3 + n: record 15 is
// at at + 18.
TEST(RoutinePrintoutTest, ListOfComputationData) {
  ScratchDir dir("computation_list");
  WriteComputedStudy();
  const ScriptRun run = RunScripted(RunOutput, "felkout", "DRUGEX\ry4y5y");
  const std::vector<std::string> lp = Lines(run.printer);
  const int at = Find(lp, "                   LIST OF COMPUTATION DATA");
  ASSERT_GE(at, 0) << run.printer;
  EXPECT_EQ(lp[at + 1], std::string(74, '-'));
  EXPECT_EQ(lp[at + 2], "Record No.    Algorithm     Weight     Compartment          Data");
  EXPECT_EQ(lp[at + 4], " 1            Marquardt       1            1  Mean of group  1 ");
  // A moment analysis has neither weight nor compartments, so these two columns stay blank.
  EXPECT_EQ(lp[at + 16], " 13            Stat.Mom.                    Mean of group  1 ");
  EXPECT_EQ(lp[at + 18], " 15           Marquardt      1/C           1  Subject no.  1 ");
  EXPECT_EQ(lp[at + 21], " 18           No Data in record or computation fail");
  // Record 30 follows directly on record 22, which is at at + 25: the numbers between them have no
  // result and take no row.
  EXPECT_EQ(lp[at + 26], " 30           Marquardt       1            1  Subject no.  2 ");
  EXPECT_EQ(lp[at + 27], std::string(74, '-'));
  // The whole printout is searched, so record 50 may not appear in any row. It lies beyond the
  // last listed number, 2 x 22 = 44.
  EXPECT_EQ(run.printer.find(" 50 "), std::string::npos);
}

TEST(RoutinePrintoutTest, ListOfComputationDataNamesADamagedRecord) {
  ScratchDir dir("computation_list_damaged");
  WriteComputedStudy();
  {
    // Record 3 with a ParamCount of 7 (offset 40 of the record).
    std::fstream out("DRUGEX.OUT", std::ios::in | std::ios::out | std::ios::binary);
    // Records are 94 bytes long, so record 3 starts after 188 bytes. Opening for both input and
    // output keeps the rest of the file as it was.
    out.seekp(2 * 94 + 40);
    // The low byte goes first, making a two-byte value of 7. The block then closes the stream, so
    // the change is in the file before the program reads it.
    out.put(7).put(0);
  }
  // The blank after "4y" is one key more than in the undamaged run, and it answers the message
  // about the damaged record.
  const ScriptRun run = RunScripted(RunOutput, "felkout", "DRUGEX\ry4y 5y");
  const std::vector<std::string> lp = Lines(run.printer);
  const int at = Find(lp, "                   LIST OF COMPUTATION DATA");
  ASSERT_GE(at, 0) << run.printer;
  // Listed as never written; the records around it as before.
  EXPECT_EQ(lp[at + 5], " 2            Marquardt       1            2  Mean of group  1 ");
  // Record 4 has moved up one line, to where record 3 would stand, so the damaged record leaves no
  // empty row.
  EXPECT_EQ(lp[at + 6], " 4            Marquardt      1/C           2  Mean of group  1 ");
  // The message goes to the screen and not into the printed list, and the program still ends in
  // its usual way.
  EXPECT_NE(run.screen_log.find("Record 3 of DRUGEX.OUT is damaged"), std::string::npos)
      << run.screen_log;
  EXPECT_EQ(run.started_program, "felk");
}

TEST(RoutinePrintoutTest, TitleFilesAndUserRecords) {
  ScratchDir dir("title_files");
  WriteComputedStudy();
  const ScriptRun run = RunScripted(RunOutput, "felkout", "DRUGEX\ry1y1y4y7y5y");
  const std::vector<std::string> lp = Lines(run.printer);
  // The checks below use fixed positions from the top of the printout, so its length is tested
  // before they index into it.
  ASSERT_GE(lp.size(), 30u) << run.printer;
  EXPECT_EQ(lp[0], "         A PHARMACOKINETIC STUDY OF Drugex IN rat");
  EXPECT_EQ(lp[1], "");
  EXPECT_EQ(lp[2], "   Drug or File Name                   Drugex");
  EXPECT_EQ(lp[12], "   Unit of Dose                        mg");
  EXPECT_EQ(lp[18], "   EXPERIMENTAL DESIGN");
  EXPECT_EQ(lp[19], "   Route of Administration:  extravenous");
  EXPECT_EQ(lp[20], "   No of Dosage Groups:       2 ");
  EXPECT_EQ(lp[21], "   Dosage unit:  mg");
  EXPECT_EQ(lp[23], "   Group     No.       Dose");
  // The group rows repeat the subject counts and doses passed to MakeTitle.
  EXPECT_EQ(lp[24], "    1         2         100 ");
  EXPECT_EQ(lp[25], "    2         2         200 ");
  // The user table scans 23 to 46: only record 30 holds a result there.
  const int at = Find(lp, "    CRITERIA FOR GOODNESS OF FITTING FOR COMPUTATION DEFINED BY USER");
  ASSERT_GE(at, 0);
  EXPECT_EQ(lp[at + 2], "Rec Subj           Weighted                 Goodness  Max.   Max.           Run");
  // Record 30 was fitted to data record 4, and 4 less the two groups is subject 2.
  EXPECT_EQ(lp[at + 6].substr(0, 20), " 30  2  Marquardt   ");
  // The rule directly below shows that the unwritten numbers of the scan add no rows.
  EXPECT_EQ(lp[at + 7], std::string(79, '-'));
}

TEST(RoutinePrintoutTest, IndividualRecords) {
  ScratchDir dir("individual_records");
  WriteComputedStudy();
  // Records 17 (a subject fit: two plots take a key each) and 18 (failed).
  const ScriptRun run = RunScripted(RunOutput, "felkout", "DRUGEX\ry1y5y17\r18\r" + kPlotKeys + "7y5y");
  EXPECT_EQ(run.started_program, "felk");
  const std::vector<std::string> lp = Lines(run.printer);
  int at = Find(lp, "   Record No. :  17 ");
  // The title lines come first, and the lower limit of 6 also makes the look back to at - 1 valid.
  ASSERT_GE(at, 6) << run.printer;
  EXPECT_EQ(lp[at - 1], "");
  EXPECT_EQ(lp[at], "   Record No. :  17                         Subect No. : 3 ");
  EXPECT_EQ(lp[at + 2], "   PHARMACOKINETIC MODEL ");
  EXPECT_EQ(lp[at + 3], "   " + std::string("   One-compartment Model with 1st Order Absrption "));
  EXPECT_EQ(lp[at + 5], "   Algorithm :                              Marquardt");
  EXPECT_EQ(lp[at + 6], "   Weight:                                   1/C ");
  EXPECT_EQ(lp[at + 7], "   Convergent precision:                     .001 ");
  EXPECT_EQ(lp[at + 9], "   CRITERIAN FOR GOODNESS OF FITTING");
  EXPECT_EQ(lp[at + 11], "   Weighted sum of residual squares:         .6 ");
  EXPECT_EQ(lp[at + 15], "   Maximum Absolute Error of Concentration:  .4 ug/ml");
  EXPECT_EQ(lp[at + 16], "   Maximum Relative Error of Concentration:  3.5  %");
  EXPECT_EQ(lp[at + 18], "   Run Test (+ & - change no.):              1 ");
  at = Find(lp, "                             PHARMACOKINETIC PARAMETERS ESTIMATED", at);
  ASSERT_GE(at, 0);
  EXPECT_EQ(lp[at + 2], "     Parameter     Unit                     Value                S.E.");
  EXPECT_EQ(lp[at + 4], "     A             ug/ml                   20.00000             2.00000");
  // The three fitted parameters fill at + 4 to at + 6, so this is the first derived value:
  // 0.693147 / 1.25 = 0.55452.
  EXPECT_EQ(lp[at + 7].substr(0, 51), "     t1/2(ka)      h                        0.55452");
  // The search goes on from the parameters of record 17, so the failed record must be reported
  // after it, in the order typed.
  EXPECT_NE(Find(lp, "                   No data or computation fail in record no.: 18 ", at), -1);
}

TEST(CriteriaRowTest, PicturesFollowTheSizeOfEachValue) {
  struct Case {
    float goodness, max_abs, aic;
    const char *goodness_picture, *max_abs_picture, *aic_picture;
  };
  // The magnitude picks the picture: 99.9 still gets the one with more decimals, while 123.4 and
  // -150.5 get the wider one with a single decimal. The negative values show that the sign does
  // not count.
  const Case cases[] = {
      {0.25f, 0.4f, -12.5f, " ##.###", "###.##", "###.###"},
      {123.4f, -150.5f, -150.25f, "####.#", "####.#", "#####.#"},
      {99.9f, 99.9f, 99.9f, " ##.###", "###.##", "###.###"},
  };
  for (const Case& c : cases) {
    OutputStudy study;
    // The row subtracts the group count from the data number, so data record 4 is printed as
    // subject 2.
    study.Title.GroupCount = 2;
    study.Record = FitResult(4, 7, 2, 1, 3, 1234.5f, {1, 2, 3});
    study.Record.RecordNo = 16;
    study.Record.GoodnessOfFit = c.goodness;
    study.Record.MaxAbsError = c.max_abs;
    study.Record.Aic = c.aic;
    const ScriptRun run = RunScripted(
        [&](Platform& p) {
          // The last argument is the run count, which closes the row at column 76.
          PrintCriteriaRow(p, study, CriteriaTable::Batch, 3);
          return 0;
        },
        "felkout", "");
    const std::string row = run.printer;
    EXPECT_EQ(row.substr(0, 19), " 16  2  1/C/C   1  ");
    EXPECT_EQ(row.substr(19, 9), PictureNumber("#.###^^^^", 1234.5f));
    // The short goodness picture is one character narrower than the 7 columns cut out, so the text
    // has to start there but need not fill them.
    EXPECT_EQ(row.substr(43, 7).find(PictureNumber(c.goodness_picture, c.goodness)), 0u) << row;
    EXPECT_EQ(row.substr(52, 6).find(PictureNumber(c.max_abs_picture, c.max_abs)), 0u) << row;
    EXPECT_EQ(row.substr(66, 7).find(PictureNumber(c.aic_picture, c.aic)), 0u) << row;
    EXPECT_EQ(row.substr(76), " 3\n");
  }
  // Never written: an empty line; no result: its number and the message.
  OutputStudy study;
  study.Record.RecordNo = 0;
  // Both rows are printed in one run from the same study, which is changed between the calls, so
  // the expected text also shows that the first call prints just a line end.
  ScriptRun run = RunScripted([&](Platform& p) {
    PrintCriteriaRow(p, study, CriteriaTable::Mean, 0);
    study.Record.RecordNo = 7;
    study.Record.AlgorithmCode = kAlgorithmFailed;
    // The parameter count is set as for a good fit, so only the failure code can lead to the
    // message.
    study.Record.ParamCount = 3;
    PrintCriteriaRow(p, study, CriteriaTable::Mean, 0);
    return 0;
  }, "felkout", "");
  EXPECT_EQ(run.printer, "\n  7                No data in record\n");
}

}  // namespace
}  // namespace felk
