#include "engine/michaelis_menten.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/engine_test_util.h"

namespace felk {
namespace {

using testing::MakeWorkspace;

// The fits converge to 1E-3 at best; the integration stays far below that: its error, measured
// against the curve's peak concentration (the step control is absolute below 1).
constexpr double kIntegrationTolerance = 1e-4;

// Principal branch of Lambert's W for x >= 0 by Halley's iteration.
double LambertW(double x) {
  double w = std::log1p(x);
  for (int k = 0; k < 50; ++k) {
    const double ew = std::exp(w);
    const double f = w * ew - x;
    const double next = w - f / (ew * (w + 1) - (w + 2) * f / (2 * w + 2));
    if (std::fabs(next - w) < 1e-15 * std::max(1.0, std::fabs(w))) return next;
    w = next;
  }
  return w;
}

// I.v. bolus: Km ln(C / C0) + C - C0 = -Vm t, so C = Km W((C0 / Km) e^((C0 - Vm t) / Km)).
double BolusConcentration(double vm, double km, double c0, double t) {
  return km * LambertW(c0 / km * std::exp((c0 - vm * t) / km));
}

std::vector<float> Predict(FitWorkspace& ws) {
  SetWeights(ws);
  EXPECT_TRUE(PredictNonlinear(ws));
  return {ws.PredictedConc.begin() + 1, ws.PredictedConc.begin() + 1 + ws.PairCount};
}

TEST(MichaelisMentenTest, BolusAgreesWithLambertW) {
  struct Case {
    float vm, km, v, dose;
  };
  // Saturated, mixed and nearly linear elimination.
  const Case cases[] = {{5, 0.5, 10, 200}, {2, 5, 10, 100}, {1, 40, 4, 20}};
  for (const Case& c : cases) {
    FitWorkspace ws =
        MakeWorkspace({10, 0, {c.vm, c.km, c.v}, {0.25, 0.5, 1, 2, 3, 4, 6, 8, 10, 12}, c.dose});
    const std::vector<float> conc = Predict(ws);
    for (int i = 1; i <= ws.PairCount; ++i) {
      const double expected = BolusConcentration(c.vm, c.km, c.dose / c.v, ws.Times[i]);
      EXPECT_NEAR(conc[i - 1], expected, kIntegrationTolerance * c.dose / c.v)
          << "Km " << c.km << " t " << ws.Times[i];
    }
  }
}

// With Km far above every concentration, elimination is first order with k = Vm / Km.
TEST(MichaelisMentenTest, FirstOrderLimitOfEveryRoute) {
  // C / Km below 1E-6 keeps the difference from first order out of sight.
  const float vm = 2E+06f, km = 1E+07f, v = 5, dose = 50, ka = 1.5f, infusion = 1.2f;
  const double k = vm / km;
  const std::vector<float> times = {0.5, 1, 1.5, 2.5, 4, 6, 9};
  for (int route : {0, 1, 2}) {
    FitWorkspace ws = MakeWorkspace({10 + route, route, {vm, km, v, ka}, times, dose, infusion});
    const std::vector<float> conc = Predict(ws);
    for (std::size_t i = 0; i < times.size(); ++i) {
      const double t = times[i];
      double expected = 0;
      if (route == 0) {
        expected = dose / v * std::exp(-k * t);
      } else if (route == 1) {
        const double rate = dose / (v * infusion);
        expected = t <= infusion
                       ? rate / k * (1 - std::exp(-k * t))
                       : rate / k * (1 - std::exp(-k * infusion)) * std::exp(-k * (t - infusion));
      } else {
        expected = ka * dose / (v * (ka - k)) * (std::exp(-k * t) - std::exp(-ka * t));
      }
      // The end of the infusion at 1.2 ends a step: no input is counted after it.
      EXPECT_NEAR(conc[i], expected, kIntegrationTolerance * dose / v)
          << "route " << route << " t " << t << ": " << conc[i] << " vs " << expected;
    }
  }
}

// The integration ends a step at the end of the infusion, wherever T falls: inside an interval,
// on a sampling time or before the first sample. With Km far above every concentration the
// exact curve is the first-order one.
TEST(MichaelisMentenTest, InfusionEndsAStepAtItsEnd) {
  const float vm = 2E+06f, km = 1E+07f, v = 5, dose = 50;
  const double k = vm / km;
  const std::vector<float> times = {0.5, 1, 2, 3, 5, 8, 12};
  for (float infusion : {0.3f, 1.0f, 2.6f}) {
    FitWorkspace ws = MakeWorkspace({11, 1, {vm, km, v}, times, dose, infusion});
    const std::vector<float> conc = Predict(ws);
    const double rate = dose / (v * infusion);
    for (std::size_t i = 0; i < times.size(); ++i) {
      const double t = times[i];
      const double expected =
          rate / k * (1 - std::exp(-k * std::min<double>(t, infusion))) *
          std::exp(-k * std::max(0.0, t - infusion));
      EXPECT_NEAR(conc[i], expected, kIntegrationTolerance * expected)
          << "T " << infusion << " t " << t;
    }
  }
}

TEST(MichaelisMentenTest, EqualTimesAndTimeZeroRecordAtOnce) {
  FitWorkspace ws = MakeWorkspace({10, 0, {2, 5, 10}, {0, 1, 1, 3}, 100});
  const std::vector<float> conc = Predict(ws);
  EXPECT_FLOAT_EQ(conc[0], 10.0f);  // amount / V at time 0
  EXPECT_FLOAT_EQ(conc[1], conc[2]);
}

TEST(MichaelisMentenTest, ResidualsAndWssBelongToThePrediction) {
  FitWorkspace ws = MakeWorkspace({10, 0, {2, 5, 10}, {1, 2, 4}, 100});
  ws.Concentrations = {0, 9, 8, 5};
  ws.WeightCode = 1;
  SetWeights(ws);
  ASSERT_TRUE(PredictNonlinear(ws));
  double wss = 0;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(ws.Residuals[i], ws.Concentrations[i] - ws.PredictedConc[i]);
    wss += ws.Residuals[i] * ws.Residuals[i] / ws.Concentrations[i];
  }
  EXPECT_NEAR(ws.Wss, wss, 1e-5 * wss);
}

// Parameter sets that the step control cannot follow end the integration instead of halving
// or stepping for ever.
TEST(MichaelisMentenTest, HopelessRatesFailInsteadOfLooping) {
  struct Case {
    const char* what;
    testing::CurveSetup setup;
  };
  const Case cases[] = {
      {"Km V + X falls through 0", {10, 0, {2, -5, 10}, {1, 2, 4}, 100}},
      {"infusion time 0", {11, 1, {2, 5, 10}, {1, 2}, 100, 0}},
      {"V = 0 divides the absorption", {12, 2, {2, 5, 0, 1}, {1, 2}, 100}},
      {"stiff beyond any real curve", {11, 1, {1E+04f, 1E-02f, 1}, {10, 20}, 1E+06f, 20}},
  };
  for (const Case& c : cases) {
    FitWorkspace ws = MakeWorkspace(c.setup);
    SetWeights(ws);
    EXPECT_FALSE(PredictNonlinear(ws)) << c.what;
  }
}

TEST(MichaelisMentenTest, TimesOutOfOrderIntegrateBackwards) {
  FitWorkspace forward = MakeWorkspace({10, 0, {2, 5, 10}, {1, 2}, 100});
  FitWorkspace backward = MakeWorkspace({10, 0, {2, 5, 10}, {4, 2}, 100});
  const std::vector<float> ahead = Predict(forward);
  const std::vector<float> back = Predict(backward);
  EXPECT_NEAR(back[1], ahead[1], 1e-3 * ahead[1]);
}

TEST(MichaelisMentenTest, ForwardDifferenceJacobian) {
  FitWorkspace ws = MakeWorkspace({12, 2, {2, 5, 10, 1.2f}, {0.5, 1, 2, 4, 8}, 100});
  Predict(ws);
  ASSERT_TRUE(NonlinearJacobian(ws));
  for (int j = 1; j <= 4; ++j) {
    FitWorkspace up = ws;
    up.Params[j] *= 1.01f;
    FitWorkspace down = ws;
    down.Params[j] *= 0.99f;
    const std::vector<float> cu = Predict(up), cd = Predict(down);
    for (int i = 1; i <= ws.PairCount; ++i) {
      const double central = (cu[i - 1] - cd[i - 1]) / (0.02 * ws.Params[j]);
      EXPECT_NEAR(ws.Jacobian[i][j], central, 0.02 * std::max(0.1, std::fabs(central)))
          << "P" << j << " t " << ws.Times[i];
    }
  }
  // A parameter equal to 0 cannot be perturbed by a factor: its column is 0.
  ws.Params[4] = 0;
  Predict(ws);
  ASSERT_TRUE(NonlinearJacobian(ws));
  for (int i = 1; i <= ws.PairCount; ++i) EXPECT_EQ(ws.Jacobian[i][4], 0.0f);
}

TEST(MichaelisMentenTest, IntegratorStopsExactlyAtTheEnd) {
  const MmSystem system = MmSystem::FromWorkspace(MakeWorkspace({10, 0, {2, 5, 10}, {}, 100}));
  float t0 = 0, y0 = 100;
  for (float t_end : {0.3f, 0.7f, 1.9f, 2.0f, 7.3f}) {
    ASSERT_TRUE(MersonIntegrator(system, t_end, t0, y0));
    EXPECT_EQ(t0, t_end);
  }
}

}  // namespace
}  // namespace felk
