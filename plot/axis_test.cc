/*
 * Checks the axis rules through the ticks and ends that LinearAxis and LogAxis return, and the
 * number format of TickLabel on its own. Comparing whole label lists pins the step, the number of
 * ticks and the decimals at once.
 */
#include "plot/axis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace felk::plot {
namespace {

std::vector<std::string> MajorLabels(const Axis& axis) {
  std::vector<std::string> labels;
  for (const Tick& t : axis.ticks) {
    if (t.major) labels.push_back(t.label);
  }
  return labels;
}

TEST(LinearAxisTest, RoundNumberTicks) {
  const struct {
    double low, high;
    std::vector<std::string> labels;
  } cases[] = {
      // A concentration axis from 0: the range 0.013-47.2 as shown from 0.
      {0, 47.2, {"0", "10", "20", "30", "40", "50"}},
      {0.013, 47.2, {"0", "10", "20", "30", "40", "50"}},
      {0.013,
       0.047,
       {"0.010", "0.015", "0.020", "0.025", "0.030", "0.035", "0.040", "0.045", "0.050"}},
      {-2.4, 3.1, {"-3", "-2", "-1", "0", "1", "2", "3", "4"}},
      {0, 1200, {"0", "200", "400", "600", "800", "1000", "1200"}},
      {47.2, 0, {"0", "10", "20", "30", "40", "50"}},  // ends given the wrong way round
  };
  // For -2.4 to 3.1 the span of 5.5 gives step 1, so floor and ceil move the ends out to -3 and 4.
  for (const auto& c : cases) {
    const Axis axis = LinearAxis(c.low, c.high);
    EXPECT_EQ(MajorLabels(axis), c.labels) << c.low << " - " << c.high;
    EXPECT_LE(axis.low, std::min(c.low, c.high));
    EXPECT_GE(axis.high, std::max(c.low, c.high));
    EXPECT_DOUBLE_EQ(axis.ticks.front().value, axis.low);
    EXPECT_DOUBLE_EQ(axis.ticks.back().value, axis.high);
  }
}

TEST(LinearAxisTest, SingleValueGetsARangeAroundIt) {
  // A tenth of 5 on either side is 4.5 to 5.5; step 0.2 then widens that to 4.4 to 5.6.
  const Axis five = LinearAxis(5, 5);
  EXPECT_LT(five.low, 5);
  EXPECT_GT(five.high, 5);
  EXPECT_GE(five.ticks.size(), 3u);
  const Axis zero = LinearAxis(0, 0);
  // Zero gets the range 0 to 1 with step 0.2, hence one decimal in the label.
  EXPECT_EQ(MajorLabels(zero).front(), "0.0");
  EXPECT_DOUBLE_EQ(zero.high, 1);
  const Axis negative = LinearAxis(-0.3, -0.3);
  EXPECT_LT(negative.low, -0.3);
  EXPECT_GT(negative.high, -0.3);
}

TEST(LogAxisTest, DecadesWithMinorTicks) {
  const Axis axis = LogAxis(0.05, 120);
  EXPECT_DOUBLE_EQ(axis.low, 0.01);
  EXPECT_DOUBLE_EQ(axis.high, 1000);
  EXPECT_EQ(MajorLabels(axis), (std::vector<std::string>{"0.01", "0.1", "1", "10", "100", "1000"}));
  int minor = 0;
  for (const Tick& t : axis.ticks) minor += t.major ? 0 : 1;
  EXPECT_EQ(minor, 5 * 8);  // 2 to 9 in each of the five decades
  // Index 0 is the decade 0.01, so index 1 is its first minor tick, 2 x 0.01.
  EXPECT_NEAR(axis.ticks[1].value, 0.02, 1e-12);
  EXPECT_TRUE(axis.ticks[1].label.empty());
}

TEST(LogAxisTest, OneValueOrOneDecadeSpansAWholeDecade) {
  // 5 lies inside the decade 1 to 10; 100 is itself a power of ten and gets 100 to 1000, so only
  // the upper end is strictly above it.
  for (double v : {5.0, 100.0}) {
    const Axis axis = LogAxis(v, v);
    EXPECT_LE(axis.low, v);
    EXPECT_GT(axis.high, v);
    EXPECT_DOUBLE_EQ(axis.high / axis.low, 10);
  }
}

TEST(LogAxisTest, FewDecadesAlsoLabelTwoAndFive) {
  std::vector<std::string> labels;
  for (const Tick& t : LogAxis(0.5, 8).ticks) {
    if (!t.label.empty()) labels.push_back(t.label);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"0.1", "0.2", "0.5", "1", "2", "5", "10"}));
}

TEST(LogAxisTest, ManyDecadesKeepOnlyTheDecades) {
  // Nine decades exceed the limit of six for minor ticks, which leaves the ten powers from -4 to
  // 5.
  const Axis axis = LogAxis(1e-4, 1e5);
  for (const Tick& t : axis.ticks) EXPECT_TRUE(t.major) << t.value;
  EXPECT_EQ(axis.ticks.size(), 10u);
}

TEST(TickLabelTest, NoRoundingResidue) {
  EXPECT_EQ(TickLabel(0.1 + 0.2, 0.1), "0.3");
  // Without the reset to 0 the sign would survive as -0.0.
  EXPECT_EQ(TickLabel(-1e-17, 0.1), "0.0");
  EXPECT_EQ(TickLabel(2e7, 1e7), "2e+07");
}

}  // namespace
}  // namespace felk::plot
