/*
 * Checks the moment values by hand-worked numbers, then the printer block, the screen and the two
 * tables built from them. The report tests write a small study into a scratch directory, run one
 * report through a scripted platform and compare the text it leaves on the printer or the screen.
 * The same moments 20, 60, 400 with K = 0.5 are used throughout, so the figures of the first test
 * return in the later ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "testing/curve_fixture.h"
#include "output/menu_actions.h"
#include "pk/moment_values.h"
#include "testing/test_console.h"

namespace felk {
namespace {

using namespace testing_fixture;

// The moments S0, S1, S2 and the rate K fill the first four parameters of a fit record, and the
// algorithm code marks it as a moment result.
ResultsRecord MomentRecord(int data_no, float s0, float s1, float s2, float k) {
  return FitRecord(data_no, 1, {s0, s1, s2, k, 0}, 0, 0, kAlgorithmMoments);
}

TEST(MomentValuesTest, InfiniteAndLastTimeAreas) {
  const ResultsRecord record = MomentRecord(1, 20, 60, 400, 0.5f);
  const CtRecord data = MakeCtRecord(Curve{{{1, 4}, {8, 0.5f}}});
  const MomentValues infinite = ComputeMomentValues(record, data, MomentArea::Infinite);
  EXPECT_FLOAT_EQ(infinite.Value[4], 3);   // MRT
  EXPECT_FLOAT_EQ(infinite.Value[5], 11);  // VRT = 400 / 20 - 9
  EXPECT_FLOAT_EQ(infinite.Value[6], 0.5f);
  const MomentValues cut = ComputeMomentValues(record, data, MomentArea::LastTime);
  // The tail beyond the last point (8, 0.5) with K = 0.5 is taken off: C/K = 0.5 / 0.5 = 1, and 20
  // - 1 = 19.
  EXPECT_FLOAT_EQ(cut.Value[1], 19);
  // The tail of the first moment is t*C/K + C/K^2 = 8 + 2 = 10, and 60 - 10 = 50.
  EXPECT_FLOAT_EQ(cut.Value[2], 50);
  // The tail of the second moment is t^2*C/K + 2t*C/K^2 + 2C/K^3 = 64 + 32 + 8 = 104, and 400 -
  // 104 = 296.
  EXPECT_FLOAT_EQ(cut.Value[3], 296);
  for (int k = 1; k <= 6; ++k) EXPECT_TRUE(cut.Defined[k]) << k;
  // K = 0 leaves the cut areas without a value; the areas to infinity stand.
  const MomentValues no_rate =
      ComputeMomentValues(MomentRecord(1, 20, 60, 400, 0), data, MomentArea::LastTime);
  EXPECT_FALSE(no_rate.Defined[1]);
  // MRT is the quotient of the cut areas, so it loses its value along with them.
  EXPECT_FALSE(no_rate.Defined[4]);
  EXPECT_TRUE(
      ComputeMomentValues(MomentRecord(1, 20, 60, 400, 0), data, MomentArea::Infinite).Defined[4]);
}

// One group of two subjects (moment records 4 and 5 after the fits 2 and 3 of the subjects),
// route 0 with a model-1 first record: FitsPerGroup 9, mean moment record 10.
StudyPlan MomentStudy() {
  StudyPlan plan;
  plan.subjects = {2};
  plan.curves = {Curve{{{1, 4}, {8, 0.5f}}}, Curve{{{1, 4}, {8, 0.5f}}}, Curve{{{2, 3}, {8, 1}}}};
  // Record 10 follows the nine fits of the one group. The records between 1 and 10 are not given,
  // which the tests of a single record do not need.
  plan.results = {{1, FitRecord(1, 1, {10, 0.5f})}, {10, MomentRecord(1, 20, 60, 400, 0.5f)}};
  return plan;
}

TEST(MomentReportTest, PrinterBlockOfOneRecord) {
  ScratchDir dir("curve_moment_block");
  OutputStudy study = WriteStudy(MomentStudy());
  // PrintMomentRecord takes the record selected here; it does not look one up itself.
  Select(study, 10);
  const ScriptRun run = RunScripted(
      [&](Platform& p) {
        PrintMomentRecord(p, study);
        return 0;
      },
      "felkout", "");
  const std::string blanks = " \n \n \n \n \n";
  // The heading is ruled with 80 dashes and the block is closed with 79, so the two strings are
  // not interchangeable.
  const std::string d80(80, '-'), d79(79, '-');
  const std::string heading =
      d80 + "\n" +
      "  Record No.      AUC(S0)      AUMC(S1)     S2           MRT          VRT      \n"
      "               (ug/ml)*h                                  h            h       \n" +
      d80 + "\n";
  EXPECT_EQ(run.printer,
            blanks + "                             STATISTICAL MOMENT\n\n" +
                "                             Area (0 - Infinite )\n" + heading +
                "   10              20.0000      60.0000     400.0000       3.0000      11.0000\n" +
                d79 + "\n" + blanks + "                             STATISTICAL MOMENT\n\n" +
                "                             Area (0 - T[n] )\n" + heading +
                "   10              19.0000      50.0000     296.0000       2.6316       8.6537\n" +
                d79 + "\n");
}

TEST(MomentReportTest, ScreenShowsBothAreasWithK) {
  ScratchDir dir("curve_moment_screen");
  OutputStudy study = WriteStudy(MomentStudy());
  Select(study, 10);
  const ScriptRun run = RunScripted(
      [&](Platform& p) {
        ShowMomentRecord(p, study);
        return 0;
      },
      "felkout", "ab");
  // Two areas take one key each, so both keys must be gone, and the last snapshot is the T[n]
  // screen.
  EXPECT_EQ(run.unread_keys, "");
  const std::string last = run.LastSnapshot();
  EXPECT_NE(last.find("Area ( 0 - T[n] )"), std::string::npos);
  EXPECT_NE(last.find("Record No.:  10"), std::string::npos);
  // K is the sixth value and appears on the screen alone; the printed rows stop at the fifth.
  EXPECT_NE(last.find("   K (Terminal)     1/h                 0.500000"), std::string::npos)
      << last;
  EXPECT_NE(last.find("   S2                                 296.000000"), std::string::npos)
      << last;
}

TEST(MomentReportTest, TablesOfMeanDataAndSubjects) {
  ScratchDir dir("curve_moment_tables");
  StudyPlan plan = MomentStudy();
  // Groups: 1 with two subjects (one computed), 2 with one subject, 3 with none; group 2's
  // mean moments were never computed.
  plan.subjects = {2, 1, 0};
  const Curve curve{{{1, 4}, {8, 0.5f}}};
  plan.curves = {curve, curve, curve, curve, curve, curve};
  OutputStudy study = WriteStudy(plan);
  // Layout: FitsPerGroup 9, 3 groups: mean moments 28-30, subjects' fits from 31, moments from 34;
  // data records 1-3 the means, 4-6 the subjects.
  StoreResultsRecord("TEST.OUT", 27 + 1, MomentRecord(1, 20, 60, 400, 0.5f));
  // Record 29, the mean moments of group 2, is left out on purpose, so the table has to name it
  // between two computed rows.
  StoreResultsRecord("TEST.OUT", 27 + 3, MomentRecord(3, 20, 60, 400, 0.5f));
  StoreResultsRecord("TEST.OUT", 34, MomentRecord(4, 20, 60, 400, 0.5f));
  const ScriptRun run = RunScripted(
      [&](Platform& p) {
        // Both tables go to the same printer text, so the searches below run over the two of them
        // together.
        PrintMeanMomentTable(p, study);
        PrintSubjectMomentTable(p, study);
        return 0;
      },
      "felkout", "");
  const std::string& out = run.printer;
  EXPECT_NE(
      out.find("      1             20.0000     60.0000    400.0000      3.0000     11.0000\n"
               "                   No data or computation fail in record no.: 29 \n"
               "      3             20.0000     60.0000    400.0000      3.0000     11.0000\n"),
      std::string::npos)
      << out;
  // The row of group 3 for the area cut at T[n]: MRT = 50 / 19 = 2.6316 and VRT = 296 / 19 -
  // 2.6316^2 = 8.6537.
  EXPECT_NE(
      out.find("      3             19.0000     50.0000    296.0000      2.6316      8.6537\n"),
      std::string::npos);
  // Subject 2 of group 1 has no moments: one row, the statistics of one value.
  EXPECT_NE(out.find(" Group  1 \n"
                     "  1        20.0000      60.0000     400.0000       3.0000      11.0000\n" +
                     std::string(79, '-') +
                     "\n Mean      20.0000      60.0000     400.0000       3.0000      11.0000\n"
                     " S.D.  \n S.E.  \n"),
            std::string::npos)
      << out;
  // Group 2 (one subject) has its line only; group 3 (none) its statistics rows left blank.
  EXPECT_NE(
      out.find(" Group  2 \n Group  3 \n" + std::string(79, '-') + "\n Mean  \n S.D.  \n S.E.  \n"),
      std::string::npos)
      << out;
}

}  // namespace
}  // namespace felk
