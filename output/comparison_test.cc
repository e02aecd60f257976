/*
 * Checks the calculated curve, the table cells made from it and both table layouts on small
 * studies with one fitted record. Each test first sets up a ScratchDir, then lets OneRecordStudy
 * write and select the record, and only then calls the code under test, directly or through
 * RunScripted, which feeds it keys and collects its printer text and screen log. Most parameters
 * give a simple exponential, so the expected figures can be worked out by hand. For the screen
 * table, Snapshots cuts the log into numbered rows.
 */
#include "output/comparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "testing/curve_fixture.h"
#include "output/menu_actions.h"
#include "pk/record_curve.h"
#include "testing/test_console.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

using namespace testing_fixture;

// The record is stored as number 1 and then selected, because the curve and table functions work
// on the study's current record. The route matters to the lag-time case, which passes 2.
OutputStudy OneRecordStudy(const Curve& curve, const ResultsRecord& record, int route = 0) {
  StudyPlan plan;
  plan.route = route;
  plan.curves = {curve};
  plan.results = {{1, record}};
  OutputStudy study = WriteStudy(plan);
  Select(study, 1);
  return study;
}

TEST(CurveEvaluationTest, ClosedFormsAndTheMichaelisMentenPass) {
  ScratchDir dir("curve_curve_evaluation");
  {
    // Model 1, P1 = 10, P2 = 0.5: 10 e^-1 at t = 2.
    OutputStudy study = OneRecordStudy(Curve{{{2, 3}}}, FitRecord(1, 1, {10, 0.5f}));
    CurvePass pass = PrepareCurvePass(study);
    // The third argument follows the rule of ComparisonRows, a fifth of the time since the
    // previous point: 0.4 for the stretch up to 2, and below 0.2 up to 1 and 0.4 from 1 to 3.
    EXPECT_NEAR(CurveConcentration(pass, 2, 0.4f), 3.678794f, 1e-6);
  }
  {
    // Model 6 (A, k, ka, tlag 1.5) before its lag time: the curve is 0 there.
    OutputStudy study =
        OneRecordStudy(Curve{{{1, 0}, {3, 2}}}, FitRecord(1, 6, {10, 0.2f, 1.5f, 1.5f}), 2);
    CurvePass pass = PrepareCurvePass(study);
    EXPECT_EQ(CurveConcentration(pass, 1, 0.2f), 0.0f);
    EXPECT_GT(CurveConcentration(pass, 3, 0.4f), 0.0f);
  }
  {
    // Model 10 with D = 100 and V = 10: from amount 100 over volume 10, always falling.
    Curve curve{{{1, 8}, {2, 6}}, 100};
    OutputStudy study = OneRecordStudy(curve, FitRecord(1, 10, {2, 1, 10}));
    CurvePass pass = PrepareCurvePass(study);
    // The pass starts with the whole dose as its amount, and 100 / 10 gives the concentration of
    // 10 that the loop takes as its upper bound.
    EXPECT_FLOAT_EQ(pass.State, 100);
    float previous = 10;
    for (int j = 1; j <= 40; ++j) {
      // Each call moves the pass on by 0.25, so the times must rise from call to call; after 40
      // calls it stands at t = 10.
      const float c = CurveConcentration(pass, 0.25f * j, 0.25f);
      EXPECT_LT(c, previous) << j;
      EXPECT_GT(c, 0) << j;
      previous = c;
    }
    // The first pass has already advanced to t = 10, so a look at the very start of the curve
    // needs a new one. After 0.001 almost nothing has been eliminated, and the value is still
    // within 0.01 of 10.
    CurvePass fresh = PrepareCurvePass(study);
    EXPECT_NEAR(CurveConcentration(fresh, 0.001f, 0.001f), 10, 0.01);
  }
}

TEST(ComparisonTest, RowsOfAStoredRecord) {
  ScratchDir dir("curve_comparison_rows");
  // Observed 0 at t = 8: the relative difference has no value there.
  OutputStudy study =
      OneRecordStudy(Curve{{{1, 6.2f}, {2, 3.5f}, {8, 0}}}, FitRecord(1, 1, {10, 0.5f}));
  // The vector counts from 0, so rows[1] is the point at t = 2, where 10 e^-1 is 3.678794. The
  // difference is taken before rounding: -0.1788, where the printed 3.679 would give -0.1790. At t
  // = 8, 10 e^-4 is 0.183.
  const std::vector<ComparisonRow> rows = ComparisonRows(study);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].Time, "   2.0000");
  EXPECT_EQ(rows[1].Observed, "     3.500");
  EXPECT_EQ(rows[1].Calculated, "     3.679");
  EXPECT_EQ(rows[1].Difference, "   -0.1788");
  EXPECT_EQ(rows[1].RelativePct, "   -5.1084");
  EXPECT_EQ(rows[2].Calculated, "     0.183");
  EXPECT_EQ(rows[2].RelativePct, "");
}

TEST(ComparisonTest, PrinterTable) {
  ScratchDir dir("curve_comparison_printer");
  OutputStudy study = OneRecordStudy(Curve{{{2, 3.5f}, {8, 0}}}, FitRecord(1, 1, {10, 0.5f}));
  const ScriptRun run = RunScripted(
      [&](Platform& p) {
        PrintComparison(p, study);
        return 0;
      },
      "felkout", "");
  const std::string blanks = " \n \n \n \n \n";
  const std::string dashes(79, '-');
  // The row for t = 8 ends in five blanks: its difference fills columns 45 to 54, and the move to
  // column 60 happens although the relative cell is empty. The blank lines hold one space each.
  EXPECT_EQ(run.printer,
            blanks +
                "           One-compartment Model with i.v. Injection\n"
                "         COMPARISON BETWEEN OBSERVED AND CALCULATED CONCENTRATIONS\n" +
                dashes + "\n" +
                "   Time           C (obs)       C (cal)         Diff.         Diff\n"
                "    h              ug/ml         ug/ml          ug/ml          %\n" +
                dashes + "\n" +
                "    2.0000         3.500          3.679        -0.1788        -5.1084\n"
                "    8.0000         0.000          0.183        -0.1832     \n" +
                dashes + "\n" + blanks);
}

// A curve of n points, C = 10 e^(-0.1 t) at t = 1 ... n.
Curve Points(int n) {
  Curve curve;
  for (int i = 1; i <= n; ++i)
    curve.points.push_back({static_cast<float>(i), 10 * std::exp(-0.1f * static_cast<float>(i))});
  return curve;
}

// The snapshot rows (1-based) of a screen log's snapshots.
std::vector<std::vector<std::string>> Snapshots(const std::string& log) {
  // A snapshot is a marker line beginning with "=== " followed by 25 screen rows. The search
  // resumes after those rows, so each marker is taken once.
  std::vector<std::vector<std::string>> shots;
  std::size_t pos = 0;
  while ((pos = log.find("=== ", pos)) != std::string::npos) {
    pos = log.find('\n', pos) + 1;
    // One empty element stands in for row 0, so that rows[r] is screen row r.
    std::vector<std::string> rows(1);
    for (int r = 0; r < 25; ++r) {
      const std::size_t end = log.find('\n', pos);
      rows.push_back(log.substr(pos, end - pos));
      pos = end + 1;
    }
    shots.push_back(rows);
  }
  return shots;
}

TEST(ComparisonTest, ScreenPagesOfThirteenPoints) {
  const std::string kSide = "\u2551";
  struct Case {
    int points;
    std::vector<int> rows_per_page;  // shown point rows on each page
  };
  // 25 points are cut to 19, which gives pages of 13 and 6. Exactly 13 points still lead to a
  // second page with no rows, and 4 points need a single page.
  const std::vector<Case> cases = {{25, {13, 6}}, {13, {13, 0}}, {4, {4}}};
  for (const Case& c : cases) {
    ScratchDir dir("curve_comparison_screen_" + std::to_string(c.points));
    OutputStudy study = OneRecordStudy(Points(c.points), FitRecord(1, 1, {10, 0.1f}));
    const ScriptRun run = RunScripted(
        [&](Platform& p) {
          ShowComparison(p, study);
          // One key is supplied for each expected page, since every page ends in a pause; a key
          // left unread would mean a pause was missing.
          return 0;
        },
        "felkout", std::string(c.rows_per_page.size(), ' '));
    EXPECT_EQ(run.status, 0) << c.points;
    EXPECT_EQ(run.unread_keys, "") << c.points;
    const auto shots = Snapshots(run.screen_log);
    // The log may hold more snapshots than there are table pages, so only the leading ones are
    // compared.
    ASSERT_GE(shots.size(), c.rows_per_page.size()) << c.points;
    for (std::size_t page = 0; page < c.rows_per_page.size(); ++page) {
      const auto& rows = shots[page];
      EXPECT_NE(rows[4].find("COMPARISON BETWEEN OBSERVED"), std::string::npos);
      EXPECT_NE(rows[2].find("Rec.No. 1"), std::string::npos);
      for (int r = 9; r <= 21; ++r) {
        const bool filled = r - 9 < c.rows_per_page[page];
        // Row 9 of the second page is point 1 * 13 + 9 - 8 = 14.
        const int point = static_cast<int>(page) * 13 + r - 8;
        // Column 3 starts after the 3-byte frame character and column 2.
        if (filled) {
          EXPECT_EQ(rows[r].substr(4, 9), PictureNumber(" ###.####", static_cast<float>(point)))
              << c.points << " " << r;
        } else {
          // On a second page this also shows that the rows of the first were wiped and that the
          // frame on both sides survived.
          EXPECT_EQ(rows[r], kSide + std::string(78, ' ') + kSide) << c.points << " " << r;
        }
      }
    }
  }
}

}  // namespace
}  // namespace felk
