/*
 * Compares the spline integral with areas known in closed form. Each test feeds sampled times and
 * values straight to SplineArea, including inputs for which it must return no area.
 */
#include "engine/spline_area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace felk {
namespace {

// A not-a-knot spline reproduces any cubic, so only rounding separates the two areas; the
// tolerance is therefore relative to the exact value.
TEST(SplineAreaTest, NotAKnotSplineIntegratesACubicExactly) {
  auto cubic = [](float t) { return 1 + 2 * t - 0.5f * t * t + 0.1f * t * t * t; };
  auto integral = [](float t) {
    return t + t * t - t * t * t / 6 + 0.025f * t * t * t * t;
  };
  const std::vector<std::vector<float>> samplings = {
      {0, 1, 2, 3},                  // the smallest system: two rows
      {0, 0.5f, 1.5f, 2, 4, 7},      // uneven intervals
      {0.25f, 1, 1.5f, 3, 3.5f, 5, 6, 9},
  };
  for (const auto& t : samplings) {
    std::vector<float> y;
    for (float ti : t) y.push_back(cubic(ti));
    const std::optional<float> area = SplineArea(t, y);
    ASSERT_TRUE(area.has_value());
    const float exact = integral(t.back()) - integral(t.front());
    EXPECT_NEAR(*area, exact, 2E-5f * std::fabs(exact)) << t.size() << " points";
  }
}

// On a line the second derivatives vanish, leaving trapezoids: 1*(5+4)/2, 2*(4+2)/2 and 3*(2-1)/2.
TEST(SplineAreaTest, StraightLineGivesTheTrapezoidSum) {
  const std::vector<float> t = {1, 2, 4, 7};
  const std::vector<float> y = {5, 4, 2, -1};  // y = 6 - t
  EXPECT_NEAR(*SplineArea(t, y), 4.5f + 6 + 1.5f, 1E-5f);
}

// Three points are one too few, and the repeated time 1 makes an interval of zero width.
TEST(SplineAreaTest, UndefinedSplines) {
  EXPECT_FALSE(SplineArea(std::vector<float>{0, 1, 2}, std::vector<float>{1, 2, 3}));
  EXPECT_FALSE(SplineArea(std::vector<float>{0, 1, 1, 2}, std::vector<float>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace felk
