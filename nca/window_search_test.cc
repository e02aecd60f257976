#include "nca/window_search.h"

#include <gtest/gtest.h>

#include <cmath>

#include "codes/study_codes.h"

namespace felk::nca {
namespace {

constexpr double kTol = 1e-9;

std::vector<Point> Exponential(std::vector<double> times, double c0, double k) {
  std::vector<Point> p;
  for (double t : times) p.push_back({t, c0 * std::exp(-k * t)});
  return p;
}

TEST(NcaWindowSearch, TheLogLineOfAnExponentialIsExact) {
  const LogLine line = FitLogLine(Exponential({1, 2, 4, 8}, 10, 0.3));
  EXPECT_NEAR(line.slope, -0.3, kTol);
  EXPECT_NEAR(line.intercept, std::log(10.0), kTol);
  EXPECT_NEAR(line.r2, 1, kTol);
  EXPECT_NEAR(line.adjusted_r2, 1, kTol);
  EXPECT_EQ(FitLogLine({{2, 1}, {2, 3}, {2, 5}}).slope, 0);  // no spread in time: no line
}

TEST(NcaWindowSearch, CandidatesFollowTheRouteAndTheOptions) {
  const std::vector<Point> obs = {{0.5, 2}, {1, 6}, {2, 4}, {3, 0}, {4, 1}, {6, 0.5}};
  std::vector<double> excluded;
  // After an oral dose only points after the peak (index 1), none at 0.
  auto times = [](const std::vector<Point>& p) {
    std::vector<double> t;
    for (const Point& q : p) t.push_back(q.t);
    return t;
  };
  EXPECT_EQ(times(LambdaZCandidates(obs, 1, 5, kExtravascular, {}, excluded)),
            (std::vector<double>{2, 4, 6}));
  EXPECT_EQ(times(LambdaZCandidates(obs, 1, 5, kIntravenous, {}, excluded)),
            (std::vector<double>{0.5, 1, 2, 4, 6}));
  NcaOptions from_one;
  from_one.lambda_z_start = 1;
  from_one.lambda_z_exclude = {4};
  EXPECT_EQ(times(LambdaZCandidates(obs, 1, 5, kExtravascular, from_one, excluded)),
            (std::vector<double>{1, 2, 6}));
  EXPECT_EQ(excluded, std::vector<double>{4});
}

TEST(NcaWindowSearch, TheBestWindowIsTheLongestAsGoodAsTheBest) {
  // A clean exponential tail after an early point off the line: every window of the last 3 to
  // 5 points is exact, so the longest of them is taken, never the one with the outlier.
  std::vector<Point> p = Exponential({1, 2, 3, 4, 5, 6}, 10, 0.5);
  p[0].c *= 3;
  const WindowChoice best = ChooseWindow(p, {}, kIntravenous);
  ASSERT_TRUE(best.line);
  EXPECT_EQ(best.points, 5u);
  EXPECT_NEAR(best.line->slope, -0.5, kTol);

  NcaOptions last_three;
  last_three.lambda_z_points = 3;
  EXPECT_EQ(ChooseWindow(p, last_three, kIntravenous).points, 3u);
  last_three.lambda_z_points = 7;
  EXPECT_EQ(ChooseWindow(p, last_three, kIntravenous).why, "fewer than 7 points for lambda-z");

  struct Case {
    std::vector<Point> points;
    int route;
    const char* why;
  };
  const Case cases[] = {
      {{{1, 1}, {2, 2}, {3, 4}}, kIntravenous, "no falling terminal phase"},
      {{{1, 4}, {2, 2}}, kIntravenous, "fewer than 3 points"},
      {{{1, 4}, {2, 2}}, kExtravascular, "fewer than 3 points after Cmax"},
  };
  for (const Case& c : cases) {
    const WindowChoice none = ChooseWindow(c.points, {}, c.route);
    EXPECT_FALSE(none.line);
    EXPECT_EQ(none.why, c.why);
  }
}

}  // namespace
}  // namespace felk::nca
