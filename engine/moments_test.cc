#include "engine/moments.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/fit_workspace.h"
#include "engine/spline_area.h"

namespace felk {
namespace {

using Points = std::vector<float>;

Points Exponential(const Points& t, float b, float k) {
  Points c;
  for (float ti : t) c.push_back(b * std::exp(-k * ti));
  return c;
}

// Multiplies point by point, so applying it twice gives t^2 C. c must have at least as many points
// as t.
Points Times(const Points& t, const Points& c) {
  Points out;
  for (std::size_t i = 0; i < t.size(); ++i) out.push_back(t[i] * c[i]);
  return out;
}

TEST(StatisticalMomentsTest, ExactExponentialFromAnInjection) {
  // C = 10 e^(-0.3 t): S0 = 10 / k, S1 = 10 / k^2, S2 = 20 / k^3, C0 = 10.
  const Points t = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 5, 6, 8, 10, 12};
  const MomentsResult m = StatisticalMoments(t, Exponential(t, 10, 0.3f), 0, 0);
  ASSERT_TRUE(m.ok());
  EXPECT_NEAR(m.k, 0.3f, 1E-5f);
  EXPECT_NEAR(m.p5, 10, 1E-3f);
  EXPECT_NEAR(m.correlation_r, -1, 1E-5f);  // r of the back-extrapolation
  // The spline between the samples is the only approximation.
  EXPECT_NEAR(m.s0, 10 / 0.3f, 0.002f * 10 / 0.3f);
  // The tolerance is 0.2 % of the exact area, here about 0.22 on 111.1.
  EXPECT_NEAR(m.s1, 10 / 0.09f, 0.002f * 10 / 0.09f);
  EXPECT_NEAR(m.s2, 20 / 0.027f, 0.002f * 20 / 0.027f);
}

struct TimeZeroCase {
  const char* name;
  int route;
  Points t;
  Points c;
  bool inserted;  // the point (0, 0) goes in front
  float p5;
};

TEST(StatisticalMomentsTest, TimeZeroPointByRoute) {
  const TimeZeroCase cases[] = {
      {"infusion from 0.5", 1, {0.5f, 1, 2, 4, 6, 8}, {3, 5, 4, 2, 1, 0.5f}, true, 1.5f},
      {"infusion from 0", 1, {0, 1, 2, 4, 6, 8}, {0, 5, 4, 2, 1, 0.5f}, false, 1.5f},
      {"extravascular from (0, 0)", 2, {0, 1, 2, 4, 6, 8}, {0, 5, 4, 2, 1, 0.5f}, false, 0},
      {"extravascular from 0.5", 2, {0.5f, 1, 2, 4, 6, 8}, {3, 5, 4, 2, 1, 0.5f}, true, 0},
      // Already at time 0: a second point there would be an interval of length 0.
      {"extravascular from (0, 2)", 2, {0, 1, 2, 4, 6, 8}, {2, 5, 4, 2, 1, 0.5f}, false, 0},
      {"injection from 0", 0, {0, 1, 2, 4, 6, 8}, {9, 6, 4, 2, 1, 0.5f}, false, 0},
  };
  for (const TimeZeroCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MomentsResult m = StatisticalMoments(c.t, c.c, c.route, 1.5f);
    ASSERT_TRUE(m.ok());
    Points t = c.t, y = c.c;
    if (c.inserted) {
      t.insert(t.begin(), 0);
      y.insert(y.begin(), 0);
    }
    const float k = m.k;
    const float tn = t.back(), cn = y.back();
    EXPECT_NEAR(k, std::log(4.0f) / 4, 1E-5f);  // the last three points fall exactly
    EXPECT_FLOAT_EQ(m.s0, cn / k + *SplineArea(t, y));
    const Points ty = Times(t, y);
    EXPECT_FLOAT_EQ(m.s1, tn * cn / k + cn / (k * k) + *SplineArea(t, ty));
    const float tail2 = (2 / (k * k * k) + 2 * tn / (k * k) + tn * tn / k) * cn;
    EXPECT_FLOAT_EQ(m.s2, tail2 + *SplineArea(t, Times(t, ty)));
    EXPECT_EQ(m.p5, c.p5);
    EXPECT_TRUE(m.mended.empty());
  }
}

// Linear-up/log-down areas of C, t C and t^2 C over the points (exact for an exponential fall
// between two samples) plus the same tails as the moments: an independent yardstick.
std::array<double, 3> LinearUpLogDown(const Points& t, const Points& c, double k) {
  std::array<double, 3> s{};
  for (std::size_t j = 1; j < t.size(); ++j) {
    const double t0 = t[j - 1], t1 = t[j], c0 = c[j - 1], c1 = c[j], h = t1 - t0;
    if (c1 < c0 && c1 > 0) {
      const double l = std::log(c0 / c1) / h;
      s[0] += (c0 - c1) / l;
      s[1] += (t0 * c0 - t1 * c1) / l + (c0 - c1) / (l * l);
      s[2] += (t0 * t0 * c0 - t1 * t1 * c1) / l + 2 * (t0 * c0 - t1 * c1) / (l * l) +
              2 * (c0 - c1) / (l * l * l);
    } else {
      s[0] += h * (c0 + c1) / 2;
      s[1] += h * (t0 * c0 + t1 * c1) / 2;
      s[2] += h * (t0 * t0 * c0 + t1 * t1 * c1) / 2;
    }
  }
  const double tn = t.back(), cn = c.back();
  s[0] += cn / k;
  s[1] += tn * cn / k + cn / (k * k);
  s[2] += (2 / (k * k * k) + 2 * tn / (k * k) + tn * tn / k) * cn;
  return s;
}

struct DipCase {
  const char* name;
  Points t, c;
  float from, to;  // the interval where the spline of C dives below zero
  bool logarithmic;
};

// Where the spline of C goes below zero between two samples, that interval's shares of S0, S1
// and S2 come from the trapezoids instead; the spline stands elsewhere.
TEST(StatisticalMomentsTest, IntervalWhereTheSplineGoesBelowZero) {
  const DipCase cases[] = {
      // A sparse tail after 12 h: the spline dives to about -1 between 12 and 24 h, and the
      // spline's S0 is 26 % below the yardstick.
      {"sparse 12 -> 24 h tail",
       {0, 0.25f, 0.5f, 1, 2, 3.5f, 5, 7, 9, 12, 24},
       {0, 3.741f, 5.505f, 7.223f, 6.363f, 5.692f, 4.425f, 2.792f, 2.559f, 1.706f, 0.291f},
       12, 24, true},
      // Two zeros before a steep rise: the spline swings below zero between them.
      {"zeros before the rise",
       {0, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8},
       {0, 0, 6, 8, 7, 5, 3.5f, 1.8f, 0.9f},
       0, 0.5f, false},
  };
  for (const DipCase& d : cases) {
    SCOPED_TRACE(d.name);
    const MomentsResult m = StatisticalMoments(d.t, d.c, 2, 0);
    ASSERT_TRUE(m.ok());
    const std::array<double, 3> yardstick = LinearUpLogDown(d.t, d.c, m.k);
    EXPECT_NEAR(m.s0, yardstick[0], 0.03 * yardstick[0]);
    EXPECT_NEAR(m.s1, yardstick[1], 0.03 * yardstick[1]);
    EXPECT_NEAR(m.s2, yardstick[2], 0.03 * yardstick[2]);
    ASSERT_EQ(m.mended.size(), 1u);
    EXPECT_EQ(m.mended[0].from, d.from);
    EXPECT_EQ(m.mended[0].to, d.to);
    EXPECT_EQ(m.mended[0].logarithmic, d.logarithmic);
  }
}

TEST(TerminalSlopeTest, WindowChoice) {
  const Points t = {1, 2, 3, 4, 5, 6};
  // Exact tail: the 3-point regression has |r| = 1.
  LogRegressionResult exact = TerminalSlope(t, Exponential(t, 8, 0.4f));
  EXPECT_NEAR(exact.value, 0.4f, 1E-5f);
  // 3 points not significant (|r| 0.973), 4 points are (0.984 >= 0.95).
  LogRegressionResult four = TerminalSlope(t, Points{10, 8, 6.2f, 5.0f, 4.3f, 3.0f});
  EXPECT_NEAR(four.value, 0.232863f, 1E-5f);
  EXPECT_NEAR(four.r, -0.983826f, 1E-5f);
  // None significant: the largest |r| (5 points, 0.843 against 0.806 and 0.651) wins; the r
  // kept is that of the last regression computed.
  LogRegressionResult largest = TerminalSlope(t, Points{10, 8, 5, 6.0f, 4.0f, 4.2f});
  // All three windows miss their critical values (0.843 is below 0.878), so the 5-point slope is
  // used. That window is also the last one computed, which is why the r below belongs to the same
  // regression.
  EXPECT_NEAR(largest.value, 0.151186f, 1E-5f);
  EXPECT_NEAR(largest.r, -0.843378f, 1E-5f);
}

// An exact exponential tail: r is -1, though single-precision rounding computes -1.0000017
// for e^(-0.02 t).
TEST(TerminalSlopeTest, CorrelationStaysWithinOne) {
  const Points t = {1, 2, 3, 4, 5, 6};
  for (float k : {0.01f, 0.02f, 0.04f, 0.13f}) {
    const LogRegressionResult fit = TerminalSlope(t, Exponential(t, 1, k));
    // The limit is strict because EXPECT_FLOAT_EQ alone would accept an r a few rounding steps
    // below -1.
    EXPECT_GE(fit.r, -1.0f) << k;
    EXPECT_FLOAT_EQ(fit.r, -1.0f) << k;
  }
}

TEST(InitialConcentrationTest, BackExtrapolatesTheFirstPoints) {
  const Points t = {0.5f, 1, 2, 4, 8};
  // The first three points lie on 20 e^(-t) and already reach the critical r. The last two are far
  // off that curve (3 against 0.37 at t = 4) and would shift the intercept if a longer window were
  // used.
  const Points c = {20 * std::exp(-0.5f), 20 * std::exp(-1.0f), 20 * std::exp(-2.0f), 3, 1};
  EXPECT_NEAR(InitialConcentration(t, c).value, 20, 1E-3f);
}

struct FailureCase {
  const char* name;
  int route;
  Points t;
  Points c;
  MomentsFailure failure;
};

TEST(StatisticalMomentsTest, FailuresInsteadOfUndefinedValues) {
  // The point count is judged after the time-zero point is in place: 2 infusion points become 3,
  // still fewer than 4, while 3 points that start at time 0 gain none.
  const FailureCase cases[] = {
      {"3 points from time 0", 0, {0, 1, 2}, {4, 2, 1}, MomentsFailure::kTooFewPoints},
      {"2 points", 1, {1, 2}, {4, 2}, MomentsFailure::kTooFewPoints},
      {"zero in the terminal window", 2, {1, 2, 3, 4, 5}, {1, 4, 2, 1, 0},
       MomentsFailure::kUndefinedLogarithm},
      {"zero in the back-extrapolation", 0, {1, 2, 3, 4, 5, 6, 7}, {0, 4, 3, 2, 1.5f, 1, 0.5f},
       MomentsFailure::kUndefinedLogarithm},
      {"flat tail, K = 0", 2, {1, 2, 3, 4, 5}, {2, 2, 2, 2, 2}, MomentsFailure::kNoTerminalRate},
      {"equal times", 1, {1, 2, 2, 4, 5}, {1, 3, 2, 1, 0.5f}, MomentsFailure::kEqualTimes},
  };
  for (const FailureCase& c : cases) {
    const MomentsResult m = StatisticalMoments(c.t, c.c, c.route, 1);
    EXPECT_EQ(m.failure, c.failure) << c.name;
    EXPECT_FALSE(m.ok()) << c.name;
  }
}

TEST(StatisticalMomentsTest, WorkspaceCurveIsLeftAsItWas) {
  FitWorkspace ws;
  ws.RouteCode = 1;
  ws.InfusionTime = 2;
  ws.PairCount = 5;
  const Points t = {1, 2, 4, 6, 8}, c = {3, 5, 2, 1, 0.5f};
  // The workspace arrays count from 1, the vectors from 0.
  for (int i = 1; i <= 5; ++i) {
    ws.Times[i] = t[i - 1];
    ws.Concentrations[i] = c[i - 1];
  }
  const FitWorkspace before = ws;
  const MomentsResult m = StatisticalMoments(ws);
  ASSERT_TRUE(m.ok());
  // An infusion curve that starts at t = 1 gets the point (0, 0) in front, so the moments use 6
  // points; the workspace must still hold its own 5.
  EXPECT_EQ(ws.PairCount, 5);
  EXPECT_EQ(ws.Times, before.Times);
  EXPECT_EQ(ws.Concentrations, before.Concentrations);
  EXPECT_EQ(ws.CorrelationR, m.correlation_r);
  EXPECT_EQ(m.p5, 2);
}

}  // namespace
}  // namespace felk
