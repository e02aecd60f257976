#include "engine/spline_area.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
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

// Where the spline goes below zero between samples, found by its extremes; the pieces that
// stand clear above zero are told so without them. A piece rising from a zero can still dip.
TEST(SplineAreaTest, PiecesBelowZero) {
  struct Case {
    std::vector<float> t, c;
    std::vector<bool> below;  // per interval
  } cases[] = {
      {{0, 0.1f, 1, 2, 3}, {0, 10, 2, 1, 0.5f}, {false, false, true, false}},
      {{0, 0.5f, 1, 2, 3, 4}, {0, 0.1f, 9, 3, 1, 0.5f}, {true, false, false, false, false}},
      {{0, 0.25f, 0.5f, 1, 2, 4}, {0, 4, 6, 5, 3, 1}, {false, false, false, false, false}},
      {{0, 1, 2, 4, 8, 12, 24},
       {0, 8, 6, 3, 1, 0.5f, 0.02f},
       {false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    const std::optional<SplinePieces> pieces = SplineIntervals(c.t, c.c);
    ASSERT_TRUE(pieces.has_value());
    ASSERT_EQ(pieces->count, c.below.size());
    for (std::size_t j = 1; j <= pieces->count; ++j)
      EXPECT_EQ(pieces->below_zero[j], c.below[j - 1]) << c.c[1] << ", interval " << j;
  }
}

// The three splines of the moments solved side by side give each spline's pieces to the bit.
TEST(SplineAreaTest, MomentPiecesAreEachCurvesPieces) {
  const std::vector<float> t = {0, 0.5f, 1, 2, 3, 4, 6, 8, 12, 24};
  const std::vector<float> c = {0, 3.1f, 4.2f, 3.9f, 3.1f, 2.4f, 1.5f, 0.9f, 0.35f, 0.02f};
  std::vector<float> tc, ttc;
  for (std::size_t j = 0; j < t.size(); ++j) {
    tc.push_back(c[j] * t[j]);
    ttc.push_back(tc.back() * t[j]);
  }
  const SplineSystem system(t);
  std::array<SplinePieces, 3> together;
  ASSERT_TRUE(system.MomentPieces(c, tc, ttc, together));
  const std::vector<float>* curves[] = {&c, &tc, &ttc};
  for (std::size_t k = 0; k < 3; ++k) {
    const std::optional<SplinePieces> alone = system.Pieces(*curves[k], k == 0);
    ASSERT_TRUE(alone.has_value());
    EXPECT_EQ(together[k].total, alone->total) << k;
    EXPECT_EQ(together[k].area, alone->area) << k;
    EXPECT_EQ(together[k].below_zero, alone->below_zero) << k;
  }
}

}  // namespace
}  // namespace felk
