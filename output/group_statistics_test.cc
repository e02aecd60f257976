/*
 * Checks the column statistics on small sets worked out by hand, the text form on both sides of
 * its limit, and the printed rows through a scripted console run. A last test covers
 * CountSignChanges, which belongs to another header.
 */
#include "output/group_statistics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pk/run_count.h"
#include "testing/test_console.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

TEST(GroupStatisticsTest, MeanStdDevAndStdError) {
  GroupStatistics s;
  for (float v : {10.0f, 12.0f, 14.0f}) s.Add(1, v);
  s.Add(2, 5);
  float mean = 0, sd = 0, se = 0;
  ASSERT_TRUE(s.Mean(1, mean));
  ASSERT_TRUE(s.StdDev(1, sd));
  ASSERT_TRUE(s.StdError(1, se));
  EXPECT_FLOAT_EQ(mean, 12);
  EXPECT_FLOAT_EQ(sd, 2);
  EXPECT_FLOAT_EQ(se, 2 / std::sqrt(3.0f));
  // One value: a mean but no spread; no value: nothing.
  EXPECT_TRUE(s.Mean(2, mean));
  EXPECT_FALSE(s.StdDev(2, sd));
  EXPECT_FALSE(s.Mean(3, mean));
  // Equal values give a spread of exactly 0, never a square root of a negative.
  GroupStatistics equal;
  // The stored 0.1 is not exact, so the subtraction in the variance may leave a residue; the
  // expected result is still exactly 0.
  for (int i = 0; i < 3; ++i) equal.Add(1, 0.1f);
  ASSERT_TRUE(equal.StdDev(1, sd));
  EXPECT_EQ(sd, 0);
}

TEST(GroupStatisticsTest, ValueText) {
  EXPECT_EQ(StatisticsValueText(12.5f), "    12.5000");
  EXPECT_EQ(StatisticsValueText(123456), PictureNumber(" #.####^^^^", 123456));
  EXPECT_EQ(StatisticsValueText(99999), "");
}

TEST(GroupStatisticsTest, RowsLeaveUndefinedCellsBlank) {
  GroupStatistics s;
  s.Add(1, 2);
  s.Add(1, 4);
  s.Add(2, 7);
  // Column 3 has a print position but no values, and column 2 has one value, so it prints a mean
  // only. For 2 and 4 the deviation is 1.4142 and the error 1.4142 / 1.4142 = 1.
  const ScriptRun run = RunScripted(
      [&](Platform& p) {
        PrintGroupStatisticsRows(p, s, {8, 20, 32});
        return 0;
      },
      "felkout", "");
  EXPECT_EQ(run.printer,
            " Mean       3.0000      7.0000\n"
            " S.D.       1.4142\n"
            " S.E.       1.0000\n");
}

TEST(RunCountTest, CountsChangesOfSign) {
  struct Case {
    std::vector<float> residuals;
    int changes;
  };
  // Zero counts with the negatives: 1, 0, 1 changes twice, while 0, -1 does not change.
  const Case cases[] = {
      {{1, 1, -1, -1, 1}, 2}, {{-1, -1, -1}, 0}, {{1, 0, 1}, 2}, {{0, -1}, 0}, {{}, 0}, {{3}, 0}};
  for (const Case& c : cases) EXPECT_EQ(CountSignChanges(c.residuals), c.changes);
}

}  // namespace
}  // namespace felk
