#include "engine/mm_estimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/michaelis_menten.h"

namespace felk {
namespace {

using Points = std::vector<float>;

FitWorkspace Workspace(int route, const Points& t, const Points& c, float dose = 100,
                       float infusion_time = 0) {
  FitWorkspace ws;
  ws.RouteCode = route;
  ws.Dose = dose;
  ws.InfusionTime = infusion_time;
  ws.PairCount = static_cast<int>(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    ws.Times[i + 1] = t[i];
    ws.Concentrations[i + 1] = c[i];
  }
  return ws;
}

// Concentrations of the Michaelis-Menten curve of the route with Vm, Km, V (and Ka).
Points MmCurve(int route, const Points& t, float dose, float infusion_time, ParamArray p) {
  MmSystem system;
  system.RouteCode = route;
  system.Dose = dose;
  system.InfusionTime = infusion_time;
  for (int j = 1; j <= 4; ++j) system.Q[j] = p[j];
  Points c(t.size());
  EXPECT_TRUE(MichaelisMentenCurve(system, route == 0 ? dose : 0, t, c));
  return c;
}

TEST(MmEstimateTest, LaterHalfOfTheCurve) {
  struct Case {
    int points;
    MmEstimateStatus status;
    int fewest, most;  // range of the best subset's interval count
  };
  const Case cases[] = {
      {3, MmEstimateStatus::TooFewPoints, 0, 0},  // n = 3
      {4, MmEstimateStatus::Estimated, 3, 3},     // k0 = 1: all four points, one subset
      {5, MmEstimateStatus::Estimated, 3, 3},     // k0 = 2: three intervals
      {10, MmEstimateStatus::Estimated, 3, 6},    // k0 = 4: six intervals
      {12, MmEstimateStatus::Estimated, 3, 7},    // k0 = 5: seven intervals
  };
  const Points t_all = {0.5f, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14};
  const Points c_all = MmCurve(0, t_all, 100, 0, {0, 2, 3, 5, 0});
  for (const Case& k : cases) {
    Points t(t_all.begin(), t_all.begin() + k.points);
    Points c(c_all.begin(), c_all.begin() + k.points);
    // Points before k0 = N - INT(N / 2) - 1 other than the first take no part: a zero there
    // would make a logarithm undefined.
    const int k0 = k.points - k.points / 2 - 1;
    for (int i = 2; i < k0; ++i) c[i - 1] = 0;
    const MmEstimateResult est = MmEstimate(Workspace(0, t, c));
    EXPECT_EQ(est.Status, k.status) << k.points << " points";
    if (est.Estimated()) {
      EXPECT_GE(est.IntervalCount, k.fewest) << k.points;
      EXPECT_LE(est.IntervalCount, k.most) << k.points;
      EXPECT_FLOAT_EQ(est.Params[3], 100 / c[0]);  // V = Dose / C(1)
      EXPECT_EQ(est.ParamCount, 3);
      EXPECT_EQ(est.InitialAmount, 100);
    }
  }
}

TEST(NonlinearityTestTest, MichaelisMentenCurvesOfEveryRoute) {
  const Points t = {0.5f, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14};
  for (int route : {0, 1, 2}) {
    const Points c = MmCurve(route, t, 100, 1, {0, 2, 3, 5, 1.5f});
    FitWorkspace ws = Workspace(route, t, c, 100, 1);
    const NonlinearityVerdict verdict = NonlinearityTest(ws);
    EXPECT_EQ(verdict.Kind, Kinetics::MichaelisMenten) << "route " << route;
    EXPECT_GT(verdict.Estimate.Best.TValue, verdict.CriticalT) << route;
    EXPECT_EQ(verdict.DegreesOfFreedom, verdict.Estimate.IntervalCount - 2);
    // Vm and Km come back roughly (the intervals are chords of the curve).
    EXPECT_NEAR(verdict.Estimate.Params[1], 2, 0.3f) << route;
    EXPECT_NEAR(verdict.Estimate.Params[2], 3, 0.6f) << route;
    ApplyMmEstimate(verdict.Estimate, ws);
    EXPECT_EQ(ws.ParamCount, route == 2 ? 4 : 3);
    EXPECT_EQ(ws.InitialAmount, route == 0 ? 100 : 0);
  }
}

TEST(NonlinearityTestTest, FirstOrderAndOtherLinearVerdicts) {
  const Points t = {0.5f, 1, 2, 3, 4, 6, 8, 10, 12, 16};
  Points first_order;
  for (float ti : t) first_order.push_back(20 * std::exp(-0.25f * ti));
  // The time per unit fall of ln C grows as C falls: slope below 0.
  const Points falling_slope = {100, 50, 30, 20, 14, 10, 8, 6.5f, 5.5f, 4.8f};
  const struct {
    const char* name;
    Points c;
    int points;
    MmEstimateStatus status;
  } cases[] = {
      {"first order", first_order, 10, MmEstimateStatus::Estimated},
      {"slope below 0", falling_slope, 10, MmEstimateStatus::Undefined},
      {"three points", first_order, 3, MmEstimateStatus::TooFewPoints},
  };
  for (const auto& k : cases) {
    const Points tt(t.begin(), t.begin() + k.points), cc(k.c.begin(), k.c.begin() + k.points);
    const NonlinearityVerdict verdict = NonlinearityTest(Workspace(0, tt, cc));
    EXPECT_EQ(verdict.Kind, Kinetics::Linear) << k.name;
    if (k.status != MmEstimateStatus::Estimated) {
      EXPECT_EQ(verdict.Estimate.Status, k.status) << k.name;
    }
  }
}

TEST(MmEstimateTest, EqualConcentrationsAndUndefinedPoints) {
  const Points t = {1, 2, 3, 4, 5, 6, 7, 8};
  // Two equal consecutive concentrations: the earlier logarithm is nudged, y stays finite.
  const MmEstimateResult equal = MmEstimate(Workspace(0, t, {20, 17, 14, 11, 8, 8, 3, 1}));
  EXPECT_TRUE(equal.RegressionFound);
  EXPECT_TRUE(std::isfinite(equal.Best.Slope));
  // A zero among the points used.
  EXPECT_EQ(MmEstimate(Workspace(0, t, {20, 17, 14, 11, 8, 5, 3, 0})).Status,
            MmEstimateStatus::Undefined);
  // Route 1 with no infusion time: V has no value.
  const Points mm = MmCurve(0, t, 100, 0, {0, 2, 3, 5, 0});
  EXPECT_EQ(MmEstimate(Workspace(1, t, mm, 100, 0)).Status, MmEstimateStatus::Undefined);
  EXPECT_EQ(MmEstimate(Workspace(1, t, mm, 100, 1)).Status, MmEstimateStatus::Estimated);
}

TEST(MmEstimateTest, RouteFormulas) {
  const Points t = {0.5f, 1, 2, 3, 4, 5, 6, 8};
  const Points c = {9, 8, 6, 4.5f, 3.2f, 2.2f, 1.4f, 0.5f};
  const MmEstimateResult base = MmEstimate(Workspace(0, t, c));
  ASSERT_TRUE(base.Estimated());
  const float vm = base.Params[1], km = base.Params[2];
  EXPECT_FLOAT_EQ(vm, 1 / base.Best.Slope);
  EXPECT_FLOAT_EQ(km, base.Best.Intercept / base.Best.Slope);
  auto rate = [&](int j) {  // j counted from 1
    const float s = c[j - 1] + c[j];
    return std::fabs((c[j - 1] - c[j]) / (t[j - 1] - t[j])) + 0.5f * vm * s / (s / 2 + km);
  };
  const MmEstimateResult inf = MmEstimate(Workspace(1, t, c, 100, 2));
  EXPECT_FLOAT_EQ(inf.Params[3], 100 / (rate(1) * 2));
  const MmEstimateResult ev = MmEstimate(Workspace(2, t, c, 100));
  const float ka = std::fabs((std::log(rate(1)) - std::log(rate(2))) /
                             (std::sqrt(t[1] * t[2]) - std::sqrt(t[0] * t[1])));
  EXPECT_FLOAT_EQ(ev.Params[4], ka);
  EXPECT_FLOAT_EQ(ev.Params[3], ka * 100 * std::exp(-ka * std::sqrt(t[0] * t[1])) / rate(1));
  EXPECT_EQ(ev.ParamCount, 4);
  EXPECT_EQ(ev.InitialAmount, 0);
}

}  // namespace
}  // namespace felk
