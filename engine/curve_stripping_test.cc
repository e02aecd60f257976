/*
 * Checks the curve stripping on curves with known terms, on scattered and random ones, and against
 * a second, plainer implementation of the same method. Curve and RandomCurve own times,
 * concentrations, weights and Syy and lend them as spans, so a curve must outlive the StripPoints
 * taken from it. The early tests check single rules within tolerances; the long comparison runs
 * StripCurve and StripCurveAt beside PlainStripper and demands identical bits. PlainStripper fits
 * from the terminal phase to the first, each fit subtracting the stored values of the slower
 * terms, so the order of its calls matters.
 */
#include "engine/curve_stripping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "engine/weighted_line.h"

namespace felk {
namespace {

using Points = std::vector<float>;

// Points in use with the weights of one code (C = 0 never occurs here) and their Syy.
struct Curve {
  Points t, c, w;
  float syy = 0;

  // Codes 1 and 2 divide by the concentration, so a curve containing 0 is built with code 0. A
  // negative concentration gives a negative weight under code 1.
  Curve(Points times, Points conc, int weight_code = 0) : t(std::move(times)), c(std::move(conc)) {
    float mean = 0;
    for (float ci : c) mean += ci / static_cast<float>(c.size());
    for (float ci : c) {
      w.push_back(weight_code == 0 ? 1 : weight_code == 1 ? 1 / ci : 1 / (ci * ci));
      syy += (ci - mean) * (ci - mean);
    }
  }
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
  // The points lie on y = 2x + 1, so unequal weights must not move the line.
  const StraightLine exact = WeightedLine(Points{1, 2, 4}, Points{3, 5, 9}, Points{1, 0.5f, 2});
  EXPECT_NEAR(exact.Slope, 2, 1E-5f);
  EXPECT_NEAR(exact.Intercept, 1, 1E-5f);
  // Two heavy points carry the line through them.
  const StraightLine heavy = WeightedLine(Points{0, 1, 2}, Points{0, 1, 3}, Points{1E-6f, 1, 1});
  // An unweighted line through these three points would have slope 1.5.
  EXPECT_NEAR(heavy.Slope, 2, 1E-4f);
}

// Each phase needs two points, so two terms allow m = 2..n-2, and three allow m = 2..n-4 with m2 =
// 2..n-m-2. With six points both ranges shrink to the single value 2.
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
  // The first term gets the wider tolerance because it is fitted to what the terminal line leaves,
  // and so inherits that line's error.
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
  const StripCandidate cand = StripCurveAt(curve.InUse(), StripShapeOf(2), 2, 0);
  ASSERT_TRUE(cand.Found);
  EXPECT_NEAR(cand.Terms.Lambda[2], 0.5f, 1E-5f);
  // Only the rate is replaced: the line through the residuals 3 and 3 e^(-0.3) gives B1 = 3, which
  // stays when Lambda1 goes from 0.3 to 1.
  EXPECT_NEAR(cand.Terms.B[1], 3, 1E-4f);
  EXPECT_FLOAT_EQ(cand.Terms.Lambda[1], 2 * cand.Terms.Lambda[2]);
}

TEST(StripCurveTest, AbsorptionTermIsNegative) {
  const Points t = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12};
  // The curve lies below its terminal term early on, so the first residuals are negative; their
  // magnitude is fitted and the sign put back on B1.
  const Curve curve(t, SumOfExponentials(t, {{-10, 2}, {10, 0.2f}}));
  const StripCandidate best = StripCurve(curve.InUse(), StripShapeOf(7));
  ASSERT_TRUE(best.Found);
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
    float wss = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const float fitted = best.Terms.At(t[i]);
      // A fitted value of 0 or less counts as 0, which leaves the whole concentration as the
      // residual.
      const float r = fitted > 0 ? c[i] - fitted : c[i];
      wss += curve.w[i] * r * r;
    }
    EXPECT_NEAR(best.EstimateWss, wss, 1E-5f * wss + 1E-9f) << code;
    // The weighted sum is set against the unweighted Syy, so the ratio ranks splits of one curve
    // but is not comparable between weight codes.
    EXPECT_NEAR(best.EstimateRR, 1 - wss / curve.syy, 1E-5f) << code;
  }
}

TEST(StripCurveTest, UndefinedLogarithmsRejectTheCandidate) {
  const Points t = {0.5f, 1, 2, 4, 6, 8};
  // The last point is in every terminal phase: no candidate is left.
  const Curve zero_tail(t, {6, 5, 3, 2, 1, 0});
  for (int model : {1, 2, 3, 7, 9}) {
    EXPECT_FALSE(StripCurve(zero_tail.InUse(), StripShapeOf(model)).Found) << model;
  }
  // A phase of one point has no line.
  const Curve curve(t, {6, 5, 3, 2, 1, 0.5f});
  EXPECT_FALSE(StripCurveAt(curve.InUse(), StripShapeOf(3), 2, 1).Found);
  // Five terminal points of six leave one for the first phase; four, as below, leave the two it
  // needs.
  EXPECT_FALSE(StripCurveAt(curve.InUse(), StripShapeOf(2), 5, 0).Found);
  EXPECT_TRUE(StripCurveAt(curve.InUse(), StripShapeOf(2), 4, 0).Found);
}

TEST(StripCurveTest, FixedSplitOfThreeTermsTriesBothMiddleSigns) {
  const Points t = {0.25f, 0.5f, 1, 2, 3, 4, 6, 8, 12};
  const Curve curve(t, SumOfExponentials(t, {{-12, 3}, {6, 0.8f}, {6, 0.1f}}));
  // The split is 4, 6, 8, 12 for the terminal phase, 1, 2, 3 for the middle one and 0.25, 0.5 for
  // the first.
  const StripCandidate fixed = StripCurveAt(curve.InUse(), StripShapeOf(8), 4, 3);
  ASSERT_TRUE(fixed.Found);
  EXPECT_EQ(fixed.TerminalCount, 4);
  EXPECT_EQ(fixed.MiddleCount, 3);
  EXPECT_GT(fixed.Terms.B[2], 0);  // the positive middle term fits these data better
}

// The method of residuals written plainly: every split from scratch, every candidate's Wss in
// full. The stripping's shared work and early rejections must leave its choice unchanged to the
// last bit.
class PlainStripper {
 public:
  PlainStripper(const StripPoints& p, const StripShape& shape)
      : p_(p), shape_(shape), n_(p.t.size()) {
    terms_.TermCount = shape.TermCount;
  }

  // Among equal Wss the candidate found last; `fixed` takes the first candidate as well.
  StripCandidate Best(std::size_t m_lo, std::size_t m_hi, std::size_t m2_lo,
                      const std::function<std::size_t(std::size_t)>& m2_hi, bool fixed) {
    StripCandidate best;
    // The automatic search starts from a ceiling, so a candidate with Wss above 1E+15 is not
    // taken. With a fixed split the 0 is not compared, since the first finite candidate is
    // accepted whatever its Wss.
    best.EstimateWss = fixed ? 0 : 1E+15f;
    // Judges the candidate now held in terms_ and values_, which must agree with each other. It
    // copies the terms, because the search goes on to overwrite them.
    const auto consider = [&](std::size_t m, std::size_t m2) {
      float wss = 0;
      for (std::size_t i = 0; i < n_; ++i) {
        float fitted = 0;
        // Added from term 1 upwards: another order may round differently and break the comparison
        // of bits.
        for (int k = 1; k <= terms_.TermCount; ++k) fitted += values_[k][i];
        const float r = fitted > 0 ? p_.c[i] - fitted : p_.c[i];
        wss += p_.w[i] * r * r;
      }
      // Without this check a fixed split could accept NaN as its first candidate, and negative
      // weights could let minus infinity win.
      if (!std::isfinite(wss)) return;
      if ((fixed && !best.Found) || wss <= best.EstimateWss) {
        best = {true, terms_, static_cast<int>(m), static_cast<int>(m2), wss, 1 - wss / p_.Syy};
      }
    };
    // A single term is one line through the whole curve, reported with both counts 0; the sign and
    // rate-order rules of FirstPhase do not apply.
    if (shape_.TermCount == 1) {
      if (FitTerm(1, 0, n_, 1)) consider(0, 0);
      return best.Found ? best : StripCandidate{};
    }
    // The sizes are unsigned, so m <= n_ keeps n_ - m from wrapping, for instance when a fixed m =
    // 7 meets a curve of 3 points.
    for (std::size_t m = m_lo; m <= m_hi && m <= n_; ++m) {
      if (!FitTerm(shape_.TermCount, n_ - m, m, 1)) continue;
      if (shape_.TermCount == 2) {
        if (FirstPhase(n_ - m)) consider(m, 0);
        continue;
      }
      for (std::size_t m2 = m2_lo; m2 <= m2_hi(m) && m + m2 <= n_; ++m2) {
        if (!FitTerm(2, n_ - m - m2, m2, 1)) continue;
        // The rate must be settled before the values are copied below, or both signs would be
        // tried with the old rate.
        KeepRateOrder(2);
        const float magnitude = terms_.B[2];
        const std::array<float, kMaxPoints> positive = values_[2];
        const int signs = shape_.Extravascular ? 2 : 1;
        // The middle line is fitted to magnitudes, so its sign is unknown for an absorption model.
        // Negative is tried first, hence positive wins when both give the same Wss.
        for (int s = 0; s < signs; ++s) {
          const float sign = signs == 2 && s == 0 ? -1.0f : 1.0f;
          terms_.B[2] = sign * magnitude;
          for (std::size_t i = 0; i < n_; ++i) values_[2][i] = sign * positive[i];
          // Fitted anew for each sign, because its residuals subtract the signed middle term.
          if (FirstPhase(n_ - m - m2)) consider(m, m2);
        }
      }
    }
    // With nothing found a default candidate is returned, so that the search ceiling does not
    // remain in EstimateWss.
    return best.Found ? best : StripCandidate{};
  }

 private:
  // Fits term k to count points from index first on: B is the signed exponential of the intercept,
  // Lambda the magnitude of the slope. The slower terms must already be in values_. On failure
  // term k is left as it was.
  bool FitTerm(int k, std::size_t first, std::size_t count, float sign) {
    if (count < 2 || first + count > n_) return false;
    std::vector<float> y;
    for (std::size_t i = first; i < first + count; ++i) {
      float left = p_.c[i];
      if (k != terms_.TermCount) {
        for (int s = k + 1; s <= terms_.TermCount; ++s) left -= values_[s][i];
        // Residuals of either sign are taken by magnitude: a concentration of 5 under slower terms
        // of 7 leaves 2. The terminal phase uses the concentration itself, so a negative one there
        // rejects the fit.
        left = std::fabs(left);
      }
      // Written as a negation so that NaN is refused too.
      if (!(left > 0) || !std::isfinite(left)) return false;
      y.push_back(std::log(left));
    }
    const StraightLine line = WeightedLine(p_.t.subspan(first, count), y, p_.w.subspan(first, count));
    const float b = sign * std::exp(line.Intercept);
    // A rising phase also gets a positive rate: slopes of -0.5 and 0.5 both give 0.5.
    const float lambda = std::fabs(line.Slope);
    if (!std::isfinite(b) || !std::isfinite(lambda)) return false;
    terms_.B[k] = b;
    terms_.Lambda[k] = lambda;
    StoreValues(k);
    return true;
  }
  bool FirstPhase(std::size_t count) {
    if (!FitTerm(1, 0, count, shape_.Extravascular ? -1.0f : 1.0f)) return false;
    KeepRateOrder(1);
    // KeepRateOrder doubles only a rate that is strictly smaller, so two rates of 0.5 come through
    // equal and are rejected here for a shape that needs them distinct.
    return !shape_.NeedsDistinctRates || terms_.Lambda[1] != terms_.Lambda[2];
  }
  // Needs Lambda(k+1) fitted already. The coefficient stays, but the stored values must follow the
  // new rate.
  void KeepRateOrder(int k) {
    if (terms_.Lambda[k] < terms_.Lambda[k + 1]) {
      terms_.Lambda[k] = 2 * terms_.Lambda[k + 1];
      StoreValues(k);
    }
  }
  // Fills all points, not just those of the phase: faster phases subtract the term at earlier
  // times, and Wss sums it over the whole curve.
  void StoreValues(int k) {
    for (std::size_t i = 0; i < n_; ++i)
      values_[k][i] = terms_.B[k] * std::exp(-terms_.Lambda[k] * p_.t[i]);
  }

  // Held by reference, so the StripPoints must live as long as the stripper.
  const StripPoints& p_;
  StripShape shape_;
  std::size_t n_;
  ExponentialTerms terms_;
  std::array<std::array<float, kMaxPoints>, 4> values_{};
};

void ExpectSameCandidate(const StripCandidate& a, const StripCandidate& b) {
  EXPECT_EQ(a.Found, b.Found);
  EXPECT_EQ(a.TerminalCount, b.TerminalCount);
  EXPECT_EQ(a.MiddleCount, b.MiddleCount);
  EXPECT_EQ(a.Terms.TermCount, b.Terms.TermCount);
  // Comparing bytes tells -0 from 0 and lets a NaN equal an identical NaN, neither of which ==
  // would do.
  const auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  EXPECT_TRUE(same(a.EstimateWss, b.EstimateWss)) << a.EstimateWss << " " << b.EstimateWss;
  EXPECT_TRUE(same(a.EstimateRR, b.EstimateRR));
  // Slots beyond TermCount are compared as well, so both sides must leave them alike.
  for (int k = 1; k <= 3; ++k) {
    EXPECT_TRUE(same(a.Terms.B[k], b.Terms.B[k])) << "B" << k;
    EXPECT_TRUE(same(a.Terms.Lambda[k], b.Terms.Lambda[k])) << "Lambda" << k;
  }
}

// A random curve of 3 to kMaxPoints points for the comparison with the plain method: a sum of
// up to three exponentials (an absorption among them at times) with scatter, at times that may
// repeat, now and then with a zero, negative, tiny or huge concentration, and weights of one of
// the codes or at random, some of them negative.
struct RandomCurve {
  Points t, c, w;
  float syy = 0;

  explicit RandomCurve(std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0, 1);
    const auto n = std::uniform_int_distribution<std::size_t>(3, kMaxPoints)(rng);
    float time = unit(rng) < 0.2f ? 0 : 0.1f * unit(rng);
    const int terms = std::uniform_int_distribution<int>(1, 3)(rng);
    std::vector<std::pair<float, float>> exps;
    // Coefficients run in size from about 0.14 to 55, rates from about 0.018 to 7.4.
    for (int k = 0; k < terms; ++k)
      exps.push_back({(unit(rng) < 0.3f ? -1.0f : 1.0f) * std::exp(6 * unit(rng) - 2),
                      std::exp(6 * unit(rng) - 4)});
    const float scatter = unit(rng) < 0.2f ? 0 : 0.3f * unit(rng);
    for (std::size_t i = 0; i < n; ++i) {
      t.push_back(time);
      // About one point in twenty does not advance the time, which gives the next point the same
      // one; other steps run from about 0.05 to 2.7.
      if (unit(rng) > 0.05f) time += std::exp(4 * unit(rng) - 3);
      float ci = 0;
      for (auto [b, k] : exps) ci += b * std::exp(-k * time);
      ci *= 1 + scatter * (2 * unit(rng) - 1);
      // One draw decides between the odd cases: 1% zero, 1% negative, 0.5% tiny and 0.5% huge.
      const float odd = unit(rng);
      if (odd < 0.01f)
        ci = 0;
      else if (odd < 0.02f)
        ci = -std::fabs(ci);
      else if (odd < 0.025f)
        ci = 1E-41f;
      else if (odd < 0.03f)
        ci = 3E+37f;
      c.push_back(ci);
    }
    const int code = std::uniform_int_distribution<int>(0, 3)(rng);
    float mean = 0;
    for (float ci : c) mean += ci / static_cast<float>(n);
    for (float ci : c) {
      // Keeps the weight of a zero concentration finite and that of a negative one positive. The
      // tiny 1E-41 still gives an infinite weight under codes 1 and 2, which tests the rejection
      // of values that are not finite.
      const float a = std::fabs(ci) > 0 ? std::fabs(ci) : 1;
      w.push_back(code == 0   ? 1
                  : code == 1 ? 1 / a
                  : code == 2 ? 1 / (a * a)
                              : 4 * unit(rng) - 0.3f);
      syy += (ci - mean) * (ci - mean);
    }
  }
  StripPoints InUse() const { return {t, c, w, syy}; }
};

// The stripping's batches, its vector lanes and its inline logarithms and exponentials leave
// its choice what the plain method gives, to the last bit: on a few curves made to the purpose
// (a negative concentration gives a negative weight under 1/C) and on many random ones, for
// every shape, over every split and over fixed splits.
TEST(StripCurveTest, SameCandidateAsThePlainMethod) {
  const Points t = {0.25f, 0.5f, 0.75f, 1, 1.5f, 2, 3, 4, 6, 8, 12, 16, 24};
  const Points oral = SumOfExponentials(t, {{8, 1.2f}, {2, 0.15f}, {-10, 3}});
  const Points iv = SumOfExponentials(t, {{10, 3}, {5, 0.6f}, {2, 0.08f}});
  Points scattered_oral = oral, scattered_iv = iv, dipping = oral;
  for (std::size_t i = 0; i < t.size(); ++i) {
    scattered_oral[i] *= 1 + 0.06f * std::sin(7.0f * static_cast<float>(i));
    scattered_iv[i] *= 1 + 0.04f * std::cos(5.0f * static_cast<float>(i));
  }
  // Its weight is 1 / -0.5 = -2. From m = 10 of the 13 points on it lies in the terminal phase and
  // rejects the split; for smaller m it enters as a residual.
  dipping[3] = -0.5f;
  struct Case {
    Points c;
    int weight_code;
  };
  std::vector<Curve> curves;
  for (const Case& cc : std::vector<Case>{{scattered_oral, 0},
                                          {scattered_oral, 1},
                                          {scattered_oral, 2},
                                          {scattered_iv, 0},
                                          {scattered_iv, 2},
                                          {dipping, 1}})
    curves.emplace_back(t, cc.c, cc.weight_code);
  std::mt19937 rng(20240611);
  std::vector<RandomCurve> random;
  for (int k = 0; k < 400; ++k) random.emplace_back(rng);
  // These spans point into curves and random, which must stay alive and unchanged from here on.
  std::vector<StripPoints> all;
  for (const Curve& curve : curves) all.push_back(curve.InUse());
  for (const RandomCurve& curve : random) all.push_back(curve.InUse());

  // Counts results over 406 curves and 7 models, 2842 in all; the check at the end asks for more
  // than 1421.
  int found = 0;
  for (std::size_t which = 0; which < all.size(); ++which) {
    const StripPoints& points = all[which];
    const std::size_t n = points.t.size();
    for (int model : {1, 2, 3, 6, 7, 8, 9}) {
      SCOPED_TRACE("curve " + std::to_string(which) + " model " + std::to_string(model));
      const StripShape shape = StripShapeOf(model);
      // Below four points 0 makes the range empty; n - 4 would wrap for n = 3. One term ignores
      // the limit.
      const std::size_t m_hi = n < 4 ? 0 : shape.TermCount == 2 ? n - 2 : n - 4;
      const StripCandidate best = StripCurve(points, shape);
      found += best.Found ? 1 : 0;
      ExpectSameCandidate(best,
                          PlainStripper(points, shape)
                              .Best(
                                  2, m_hi, 2, [n](std::size_t m) { return n - m - 2; }, false));
      // Splits that cannot be formed are included on purpose, such as m = 0, m2 = 1 for three
      // terms or m = 7 on a short curve: both sides must refuse them alike.
      for (int m : {0, 2, 4, 7}) {
        for (int m2 : {1, 2, 3}) {
          ExpectSameCandidate(
              StripCurveAt(points, shape, m, m2),
              PlainStripper(points, shape)
                  .Best(static_cast<std::size_t>(m), static_cast<std::size_t>(m), static_cast<std::size_t>(m2),
                        [m2](std::size_t) { return static_cast<std::size_t>(m2); }, true));
        }
      }
      // Stops after the first failing pair of curve and model, so that its trace is not buried
      // under later ones.
      if (HasFailure()) return;
    }
  }
  // Most curves have a candidate: the comparison is not one of empty results.
  EXPECT_GT(found, static_cast<int>(all.size()) * 7 / 2);
}

TEST(WeightedLineTest, LeadingLinesAreTheWeightedLinesBitForBit) {
  const Points x = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12};
  const Points w = {3.1f, 0.7f, 1.9f, 0.33f, 2.5f, 1, 0.05f, 4, 0.9f, 1.3f};
  Points y;
  // The sine bends the points away from a straight line, and 2 + sin stays between 1 and 3, where
  // the logarithm is defined.
  for (float xi : x) y.push_back(std::log(2 + std::sin(3 * xi)) - 0.4f * xi);
  // Built once over all ten points; the length of ys then tells Line how many leading points to
  // use.
  const LeadingLines lines(x, w);
  for (std::size_t count = 2; count <= x.size(); ++count) {
    const std::span<const float> ys(y.data(), count);
    const StraightLine leading = lines.Line(ys);
    const StraightLine plain =
        WeightedLine(std::span<const float>(x).first(count), ys, std::span<const float>(w).first(count));
    EXPECT_EQ(std::memcmp(&leading, &plain, sizeof leading), 0) << count;
  }
}

}  // namespace
}  // namespace felk
