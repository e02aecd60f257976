/*
 * Checks the stripping of concentration curves into exponential terms, mostly on curves built from
 * known terms so that the expected coefficients and rates are exact. Each curve is wrapped with
 * its weights and Syy and handed either to the automatic search or to one fixed split. The
 * weighted line that every phase relies on is tested by itself first. The other tests cover the
 * split ranges, the order of rates, the signs of terms, the weighted sum of squares and the
 * rejected candidates.
 */
#include "engine/curve_stripping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/weighted_line.h"

namespace felk {
namespace {

using Points = std::vector<float>;

// Points in use with the weights of one code (C = 0 never occurs here) and their Syy.
struct Curve {
  Points t, c, w;
  float syy = 0;

  // The weight is 1 for code 0, 1/C for code 1 and 1/C^2 for other codes: C = 2 gives 1, 0.5 or
  // 0.25. The mean must be complete before the second loop, which sums Syy without weights. Both
  // loops read the member c, since conc has been moved from.
  Curve(Points times, Points conc, int weight_code = 0) : t(std::move(times)), c(std::move(conc)) {
    float mean = 0;
    for (float ci : c) mean += ci / static_cast<float>(c.size());
    for (float ci : c) {
      w.push_back(weight_code == 0 ? 1 : weight_code == 1 ? 1 / ci : 1 / (ci * ci));
      syy += (ci - mean) * (ci - mean);
    }
  }
  // The spans point into this Curve's vectors, so the Curve must outlive the result; the tests
  // therefore keep it in a named variable.
  StripPoints InUse() const { return {t, c, w, syy}; }
};

Points SumOfExponentials(const Points& t, const std::vector<std::pair<float, float>>& terms) {
  Points c;
  for (float ti : t) {
    float sum = 0;
    for (auto [b, k] : terms) sum += b * std::exp(-k * ti);
    c.push_back(sum);
  }
  return c;
}

TEST(WeightedLineTest, ExactLineAndHeavyPoints) {
  const StraightLine exact = WeightedLine(Points{1, 2, 4}, Points{3, 5, 9}, Points{1, 0.5f, 2});
  EXPECT_NEAR(exact.Slope, 2, 1E-5f);
  EXPECT_NEAR(exact.Intercept, 1, 1E-5f);
  // Two heavy points carry the line through them.
  const StraightLine heavy = WeightedLine(Points{0, 1, 2}, Points{0, 1, 3}, Points{1E-6f, 1, 1});
  // The slope is that of the last two points, (3 - 1) / (2 - 1) = 2; equal weights would give 1.5.
  EXPECT_NEAR(heavy.Slope, 2, 1E-4f);
}

// With two points as the least for a phase, m ends at N - 2 = 2 for four points and two terms, and
// at N - 4 = 2 for six points and three terms, where m2 ends at 6 - 2 - 2 = 2.
TEST(StripCurveTest, CandidateRangesByPointCount) {
  struct RangeCase {
    int model;
    Points t;
    int m, m2;  // the only admissible split
  };
  const RangeCase cases[] = {
      {2, {0.5f, 1, 2, 4}, 2, 0},           // four points, two terms: m = 2
      {3, {0.5f, 1, 2, 4, 6, 8}, 2, 2},     // six points, three terms: m = 2, m2 = 2
      {7, {0.5f, 1, 2, 4}, 2, 0},           // absorption, two terms
  };
  for (const RangeCase& rc : cases) {
    const Curve curve(rc.t, SumOfExponentials(rc.t, {{9, 3}, {4, 0.8f}, {2, 0.1f}}));
    const StripCandidate best = StripCurve(curve.InUse(), StripShapeOf(rc.model));
    ASSERT_TRUE(best.Found) << rc.model;
    EXPECT_EQ(best.TerminalCount, rc.m) << rc.model;
    EXPECT_EQ(best.MiddleCount, rc.m2) << rc.model;
  }
}

TEST(StripCurveTest, RecoversTheTermsOfABiexponential) {
  const Points t = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12, 16, 24};
  const Curve curve(t, SumOfExponentials(t, {{8, 1.2f}, {2, 0.15f}}));
  const StripCandidate best = StripCurve(curve.InUse(), StripShapeOf(2));
  ASSERT_TRUE(best.Found);
  // The terminal term is held to about 1% and the first to 5%: the fast term still adds a little
  // to the terminal points, and the first phase is fitted to what that slightly shifted line
  // leaves.
  EXPECT_NEAR(best.Terms.B[1], 8, 0.4f);
  EXPECT_NEAR(best.Terms.Lambda[1], 1.2f, 0.06f);
  EXPECT_NEAR(best.Terms.B[2], 2, 0.02f);
  EXPECT_NEAR(best.Terms.Lambda[2], 0.15f, 0.002f);
  EXPECT_GT(best.EstimateRR, 0.999f);
}

TEST(StripCurveTest, FasterPhaseNeverComesOutSlower) {
  // Terminal phase 4 e^(-0.5 t) at t = 2, 3; the first phase leaves 3 e^(-0.3 t), whose rate is
  // replaced by twice the terminal one.
  const Points t = {0, 1, 2, 3};
  const Points c = {4 + 3.0f, 4 * std::exp(-0.5f) + 3 * std::exp(-0.3f), 4 * std::exp(-1.0f),
                    4 * std::exp(-1.5f)};
  const Curve curve(t, c);
  // m = 2 leaves the points at t = 0 and 1 to the first phase, so both lines pass through their
  // points. The stripped rate 0.3 is below 0.5 and becomes 1.0, while B1 keeps its fitted value 3.
  const StripCandidate cand = StripCurveAt(curve.InUse(), StripShapeOf(2), 2, 0);
  ASSERT_TRUE(cand.Found);
  EXPECT_NEAR(cand.Terms.Lambda[2], 0.5f, 1E-5f);
  EXPECT_NEAR(cand.Terms.B[1], 3, 1E-4f);
  EXPECT_FLOAT_EQ(cand.Terms.Lambda[1], 2 * cand.Terms.Lambda[2]);
}

TEST(StripCurveTest, AbsorptionTermIsNegative) {
  const Points t = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12};
  const Curve curve(t, SumOfExponentials(t, {{-10, 2}, {10, 0.2f}}));
  const StripCandidate best = StripCurve(curve.InUse(), StripShapeOf(7));
  ASSERT_TRUE(best.Found);
  // The sign comes from the model's shape: the line is fitted to the absolute residuals and its
  // coefficient is then negated.
  EXPECT_LT(best.Terms.B[1], 0);
  EXPECT_GT(best.Terms.B[2], 0);
  EXPECT_NEAR(best.Terms.Lambda[2], 0.2f, 0.01f);
}

TEST(StripCurveTest, EstimateWssUsesTheWeights) {
  const Points t = {0.5f, 1, 2, 3, 4, 6, 8, 12};
  const Points c = {7.1f, 5.3f, 3.9f, 2.6f, 1.9f, 1.2f, 0.61f, 0.2f};
  for (int code : {0, 1, 2}) {
    const Curve curve(t, c, code);
    const StripCandidate best = StripCurve(curve.InUse(), StripShapeOf(2));
    ASSERT_TRUE(best.Found);
    // Repeats the stripper's own sum from the returned terms, including its rule that a fitted
    // value of 0 or less leaves the whole concentration as residual. EstimateRR divides by the
    // unweighted Syy under every code.
    float wss = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const float fitted = best.Terms.At(t[i]);
      const float r = fitted > 0 ? c[i] - fitted : c[i];
      wss += curve.w[i] * r * r;
    }
    EXPECT_NEAR(best.EstimateWss, wss, 1E-5f * wss + 1E-9f) << code;
    EXPECT_NEAR(best.EstimateRR, 1 - wss / curve.syy, 1E-5f) << code;
  }
}

// The zero concentration is usable here because weight code 0 does not divide by it.
TEST(StripCurveTest, UndefinedLogarithmsRejectTheCandidate) {
  const Points t = {0.5f, 1, 2, 4, 6, 8};
  // The last point is in every terminal phase: no candidate is left.
  const Curve zero_tail(t, {6, 5, 3, 2, 1, 0});
  for (int model : {1, 2, 3, 7, 9}) {
    EXPECT_FALSE(StripCurve(zero_tail.InUse(), StripShapeOf(model)).Found) << model;
  }
  // A phase of one point has no line.
  const Curve curve(t, {6, 5, 3, 2, 1, 0.5f});
  // The middle phase has one point here; in the next case the first phase has 6 - 5 = 1, and with
  // m = 4 it has the two it needs.
  EXPECT_FALSE(StripCurveAt(curve.InUse(), StripShapeOf(3), 2, 1).Found);
  EXPECT_FALSE(StripCurveAt(curve.InUse(), StripShapeOf(2), 5, 0).Found);
  EXPECT_TRUE(StripCurveAt(curve.InUse(), StripShapeOf(2), 4, 0).Found);
}

TEST(StripCurveTest, FixedSplitOfThreeTermsTriesBothMiddleSigns) {
  const Points t = {0.25f, 0.5f, 1, 2, 3, 4, 6, 8, 12};
  const Curve curve(t, SumOfExponentials(t, {{-12, 3}, {6, 0.8f}, {6, 0.1f}}));
  // Of nine points, 4 + 3 leave two for the first phase. Model 8 tries B2 negative and then
  // positive on this split, and the smaller EstimateWss stands.
  const StripCandidate fixed = StripCurveAt(curve.InUse(), StripShapeOf(8), 4, 3);
  ASSERT_TRUE(fixed.Found);
  EXPECT_EQ(fixed.TerminalCount, 4);
  EXPECT_EQ(fixed.MiddleCount, 3);
  EXPECT_GT(fixed.Terms.B[2], 0);  // the positive middle term fits these data better
}

}  // namespace
}  // namespace felk
