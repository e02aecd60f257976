#include "engine/models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/engine_test_util.h"

namespace felk {
namespace {

using testing::CurveSetup;
using testing::MakeWorkspace;

TEST(ModelsTest, ParamCountsAndCompartments) {
  struct Case {
    int model, route, params, compartments;
  };
  const Case cases[] = {
      {1, 0, 2, 1},
      {2, 0, 4, 2},
      {3, 0, 6, 3},
      {4, 1, 2, 1},
      {5, 1, 4, 2},
      {6, 2, 4, 1},
      {7, 2, 3, 1},
      {8, 2, 6, 2},
      {9, 2, 5, 2},
      {10, 0, 3, 1},
      {11, 1, 3, 1},
      {12, 2, 4, 1},
      // The Michaelis-Menten variant follows the route, not the model number.
      {12, 0, 3, 1},
      {10, 2, 4, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ModelParamCount(c.model, c.route), c.params) << "model " << c.model;
    EXPECT_EQ(CompartmentCount(c.model), c.compartments) << "model " << c.model;
  }
}

TEST(ModelsTest, SelectModelSetsCountAndInitialAmount) {
  for (int route : {0, 1, 2}) {
    FitWorkspace ws;
    ws.RouteCode = route;
    ws.Dose = 100;
    SelectModel(ws, 12);
    EXPECT_EQ(ws.ModelNo, 12);
    EXPECT_EQ(ws.ParamCount, route == 2 ? 4 : 3);
    EXPECT_TRUE(ws.NonlinearKinetics);
    EXPECT_EQ(ws.InitialAmount, route == 0 ? 100 : 0);
    // Reusing the workspace after model 12 shows that the count and the nonlinear flag are
    // overwritten, not carried over.
    SelectModel(ws, 8);
    EXPECT_EQ(ws.ParamCount, 6);
    EXPECT_FALSE(ws.NonlinearKinetics);
  }
}

// Closed forms written out in double, one row per model.
TEST(ModelsTest, ConcentrationMatchesClosedForms) {
  const auto e = [](double x) { return std::exp(x); };
  struct Case {
    CurveSetup setup;
    double t;
    double expected;
  };
  // Exponents are worked out by hand. For model 6 at t = 3, tau = 3 - 0.5 = 2.5, so the rates 0.2
  // and 1.5 give 0.5 and 3.75. In models 8 and 9 the last coefficient is -(10 + 5) = -15, which
  // makes the curve start at 0 when tau = 0.
  const Case cases[] = {
      {{1, 0, {10, 0.5}}, 2, 10 * e(-1)},
      {{2, 0, {10, 2, 5, 0.1}}, 1.5, 10 * e(-3) + 5 * e(-0.15)},
      {{3, 0, {10, 3, 5, 1, 2, 0.1}}, 1, 10 * e(-3) + 5 * e(-1) + 2 * e(-0.1)},
      {{4, 1, {8, 0.3}, {}, 0, 2}, 1, 8 * (1 - e(-0.3))},
      {{4, 1, {8, 0.3}, {}, 0, 2}, 5, 8 * (e(-0.9) - e(-1.5))},
      {{5, 1, {8, 1.5, 2, 0.1}, {}, 0, 2}, 1, 8 * (1 - e(-1.5)) + 2 * (1 - e(-0.1))},
      {{5, 1, {8, 1.5, 2, 0.1}, {}, 0, 2}, 4, 8 * (e(-3) - e(-6)) + 2 * (e(-0.2) - e(-0.4))},
      {{6, 2, {20, 0.2, 1.5, 0.5}}, 3, 20 * (e(-0.5) - e(-3.75))},
      {{7, 2, {20, 0.2, 1.5}}, 3, 20 * (e(-0.6) - e(-4.5))},
      {{8, 2, {10, 1, 5, 0.1, 3, 0.25}}, 2, 10 * e(-1.75) + 5 * e(-0.175) - 15 * e(-5.25)},
      {{9, 2, {10, 1, 5, 0.1, 3}}, 2, 10 * e(-2) + 5 * e(-0.2) - 15 * e(-6)},
      // Before the lag time the formula is negative and clipped to 0.
      {{6, 2, {20, 0.2, 1.5, 0.5}}, 0.25, 0},
      {{8, 2, {10, 1, 5, 0.1, 3, 0.5}}, 0.25, 0},
      // At t = T exactly the post-infusion branch: P1 (e^0 - e^(-P2 T)).
      {{4, 1, {8, 0.3}, {}, 0, 2}, 2, 8 * (1 - e(-0.6))},
  };
  for (const Case& c : cases) {
    const FitWorkspace ws = MakeWorkspace(c.setup);
    // The tolerance is relative for expected values above 1 and absolute below, so the clipped
    // cases with expected 0 still have a usable margin.
    EXPECT_NEAR(ModelConcentration(ws, static_cast<float>(c.t)), c.expected,
                1e-5 * std::max(1.0, c.expected))
        << "model " << c.setup.ModelNo << " t " << c.t;
  }
}

// The analytic gradient against central differences of the curve, at times where the curve is
// positive (before the lag time the clipped curve has no useful differences).
TEST(ModelsTest, GradientMatchesDifferences) {
  const CurveSetup setups[] = {
      {1, 0, {10, 0.5}},
      {2, 0, {10, 2, 5, 0.1}},
      {3, 0, {10, 3, 5, 1, 2, 0.1}},
      {4, 1, {8, 0.3}, {}, 0, 2},
      {5, 1, {8, 1.5, 2, 0.1}, {}, 0, 2},
      {6, 2, {20, 0.2, 1.5, 0.5}},
      {7, 2, {20, 0.2, 1.5}},
      {8, 2, {10, 1, 5, 0.1, 3, 0.25}},
      {9, 2, {10, 1, 5, 0.1, 3}},
  };
  for (const CurveSetup& setup : setups) {
    // With an infusion time of 2, these times cover both branches and the switch itself. The
    // differences vary parameters and not t, so t = 2 stays on one branch. All times also lie
    // beyond the largest lag time, 0.5, even after its step.
    for (float t : {0.75f, 1.5f, 2.0f, 4.0f, 9.0f}) {
      FitWorkspace ws = MakeWorkspace(setup);
      ParamArray d{};
      ModelGradient(ws, t, d);
      for (int j = 1; j <= ws.ParamCount; ++j) {
        const float p = ws.Params[j];
        // The step is 1% of the parameter but at least 0.001: p = 20 gives 0.2 and p = 0.1 gives
        // 0.001. A much smaller step would drown the difference in single-precision rounding of
        // the two curve values.
        const float h = 1e-2f * std::max(std::fabs(p), 0.1f);
        ws.Params[j] = p + h;
        const double up = ModelConcentration(ws, t);
        ws.Params[j] = p - h;
        const double down = ModelConcentration(ws, t);
        // Restore the parameter before moving on, or the next difference would be taken around a
        // shifted point and no longer match d.
        ws.Params[j] = p;
        const double numeric = (up - down) / (2.0 * h);
        EXPECT_NEAR(d[j], numeric, 2e-3 * std::max(1.0, std::fabs(numeric)))
            << "model " << setup.ModelNo << " t " << t << " P" << j;
      }
    }
  }
}

// The objective sees a flat 0 wherever the curve is clipped, so the Jacobian rows there are 0;
// ModelGradient itself still gives the derivatives of the formula.
TEST(ModelsTest, JacobianRowsAreZeroWhereTheCurveIsClipped) {
  struct Case {
    CurveSetup setup;
    int clipped_row;
  };
  // The third case goes negative without any lag: at t = 40 it is 20 e^-20 - 12 e^-4, about -0.22,
  // while at 0.5 and 1 the first term still dominates and the curve is positive.
  const Case cases[] = {
      {{6, 2, {20, 0.2f, 1.5f, 1.0f}, {0.5, 2, 4}}, 1},                  // before the lag
      {{8, 2, {15, 0.8f, 5, 0.1f, 2.5f, 0.75f}, {0.25, 1, 3, 6}}, 1},    // before the lag
      {{2, 0, {20, 0.5f, -12, 0.1f}, {0.5, 1, 40}}, 3},                  // formula below 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.setup.ModelNo));
    FitWorkspace ws = MakeWorkspace(c.setup);
    const float t = ws.Times[c.clipped_row];
    // Confirms that the chosen row really is clipped; otherwise the zero checks below would be
    // testing the wrong situation.
    ASSERT_EQ(ModelConcentration(ws, t), 0.0f);
    ASSERT_TRUE(BuildJacobian(ws));
    ParamArray formula{};
    ModelGradient(ws, t, formula);
    for (int j = 1; j <= ws.ParamCount; ++j) {
      EXPECT_EQ(ws.Jacobian[c.clipped_row][j], 0.0f) << "P" << j;
    }
    // A nonzero formula derivative proves that the zero row comes from the clip rule in
    // BuildJacobian and not from a derivative that happens to vanish.
    EXPECT_NE(formula[1], 0.0f);
    // A point where the curve is positive keeps the formula's derivatives.
    const int kept = c.clipped_row == 1 ? 2 : 1;
    ParamArray d{};
    ModelGradient(ws, ws.Times[kept], d);
    // Exact equality is fair here because BuildJacobian fills an unclipped row by calling
    // ModelGradient with the same time and parameters.
    for (int j = 1; j <= ws.ParamCount; ++j) EXPECT_EQ(ws.Jacobian[kept][j], d[j]) << "P" << j;
  }
}

template <class S>
bool SameBits(S a, S b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The curve and derivatives from exponentials worked out once per point give the closed forms'
// values to the last bit, in float and in double: before and after the lag time, during and
// after an infusion (and at its end), and where a fast exponential underflows.
template <class S>
void ExpectSameAsClosedForms(const CurveSetup& setup) {
  std::array<S, kMaxParams + 1> p{};
  for (std::size_t j = 0; j < setup.Params.size(); ++j) p[j + 1] = setup.Params[j];
  const S infusion = setup.InfusionTime;
  for (float time : {0.1f, 0.3f, 1.0f, 2.0f, 2.5f, 7.0f, 200.0f}) {
    const S t = time;
    const bool linear = formulas::WithLinearModel(setup.ModelNo, [&]<int M>() {
      std::array<S, formulas::kMostExponentials> e{};
      formulas::Exponentials<M, S>(p, t, infusion, e.data());
      EXPECT_TRUE(SameBits(formulas::ValueOf<M, S>(p, t, infusion, e.data()),
                           formulas::UnclippedConcentration<S>(M, p, t, infusion)))
          << "t " << time;
      std::array<S, kMaxParams + 1> shared{}, closed{};
      formulas::GradientOf<M, S>(p, t, infusion, e.data(), shared);
      formulas::UnclippedGradient<S>(M, p, t, infusion, closed);
      for (int j = 1; j <= kMaxParams; ++j)
        EXPECT_TRUE(SameBits(shared[j], closed[j])) << "t " << time << " P" << j;
    });
    EXPECT_TRUE(linear);
  }
}

TEST(ModelsTest, SharedExponentialsGiveTheClosedFormsBitForBit) {
  const CurveSetup setups[] = {
      {1, 0, {10, 0.5f}},
      {2, 0, {10, 2.3f, 5, 0.1f}},
      {3, 0, {10, 3.1f, 5, 1, 2, 0.1f}},
      {4, 1, {8, 0.3f}, {}, 0, 2},
      {5, 1, {8, 1.5f, 2, 0.1f}, {}, 0, 2},
      {6, 2, {20, 0.2f, 1.5f, 0.5f}},
      {7, 2, {20, 0.2f, 1.7f}},
      {8, 2, {10, 1, 5, 0.1f, 3, 0.25f}},
      {9, 2, {10, 1, -5, 0.1f, 3}},
  };
  for (const CurveSetup& setup : setups) {
    SCOPED_TRACE("model " + std::to_string(setup.ModelNo));
    ExpectSameAsClosedForms<float>(setup);
    ExpectSameAsClosedForms<double>(setup);
  }
}

// A Jacobian from the exponentials an evaluation kept is the one worked out afresh; once the
// parameters change they no longer belong and are not taken.
TEST(ModelsTest, JacobianFromKeptExponentials) {
  const CurveSetup setups[] = {
      {9, 2, {6, 0.8f, 2, 0.1f, 3}, {0.5f, 1, 2, 4, 8, 16, 24}},
      {6, 2, {20, 0.2f, 1.5f, 0.6f}, {0.25f, 0.5f, 1, 2, 4, 8}},  // clipped before the lag
      {5, 1, {8, 1.5f, 2, 0.1f}, {0.5f, 2, 3, 6, 12}, 0, 2},
  };
  for (const CurveSetup& setup : setups) {
    SCOPED_TRACE("model " + std::to_string(setup.ModelNo));
    FitWorkspace ws = MakeWorkspace(setup);
    for (int i = 1; i <= ws.PairCount; ++i) ws.Concentrations[i] = 1.0f + i;
    SetWeights(ws);
    FitWorkspace fresh = ws;
    CurveExponentials kept;
    WeightedSumOfSquares(ws, &kept);
    WeightedSumOfSquares(fresh);
    EXPECT_TRUE(kept.BelongTo(ws));
    EXPECT_TRUE(SameBits(ws.Wss, fresh.Wss));
    ASSERT_TRUE(BuildJacobian(ws, &kept));
    ASSERT_TRUE(BuildJacobian(fresh));
    EXPECT_EQ(std::memcmp(&ws.Jacobian, &fresh.Jacobian, sizeof ws.Jacobian), 0);

    ws.Params[2] *= 1.25f;
    fresh.Params[2] = ws.Params[2];
    EXPECT_FALSE(kept.BelongTo(ws));
    ASSERT_TRUE(BuildJacobian(ws, &kept));
    ASSERT_TRUE(BuildJacobian(fresh));
    EXPECT_EQ(std::memcmp(&ws.Jacobian, &fresh.Jacobian, sizeof ws.Jacobian), 0);
  }
}

TEST(ModelsTest, ExponentGuardLimits) {
  struct Case {
    const char* what;
    CurveSetup setup;
    bool flagged;
  };
  // Pairs of rows bracket the limit of -30, which itself is not flagged. For model 8, tau = 0.5 -
  // 1 = -0.5, so ka = 61 gives -30.5 and is flagged, while ka = 59 gives -29.5 and is not. Models
  // without a lag are tested at the last time instead: a rate of -2 at t = 16 gives -32.
  const Case cases[] = {
      {"rule 1 at -31", {1, 0, {10, -1}, {1, 31}}, true},
      {"rule 1 at -30 is not below", {1, 0, {10, -1}, {1, 30}}, false},
      {"rule 1, model 4", {4, 1, {10, -2}, {1, 16}}, true},
      {"rule 2, model 2", {2, 0, {1, 1, 1, -2}, {1, 16}}, true},
      {"rule 2, model 5", {5, 1, {1, 1, 1, -2}, {1, 16}}, true},
      {"rule 3, model 3", {3, 0, {1, 1, 1, 1, 1, -2}, {1, 16}}, true},
      {"model 3 healthy", {3, 0, {1, 1, 1, 1, 1, 2}, {1, 16}}, false},
      {"rule 4, model 7", {7, 2, {1, 1, -2}, {1, 16}}, true},
      {"rule 5, model 9", {9, 2, {1, 1, 1, 1, -2}, {1, 16}}, true},
      {"rule 6, model 6 (first time before lag)", {6, 2, {1, 0.1, 31, 2}, {1, 16}}, true},
      {"rule 6, model 6 healthy", {6, 2, {1, 0.1, 29, 2}, {1, 16}}, false},
      {"rule 7, model 8, ka = 61", {8, 2, {1, 0.1, 1, 0.2, 61, 1}, {0.5, 16}}, true},
      {"rule 7, model 8, ka = 59", {8, 2, {1, 0.1, 1, 0.2, 59, 1}, {0.5, 16}}, false},
      {"models 10-12 are not guarded", {10, 0, {-100, -100, -100}, {1, 16}}, false},
  };
  for (const Case& c : cases) {
    FitWorkspace ws = MakeWorkspace(c.setup);
    ExponentGuard(ws);
    EXPECT_EQ(ws.OverflowFlag, c.flagged) << c.what;
  }
}

TEST(ModelsTest, ExponentGuardNeverClearsTheFlag) {
  FitWorkspace ws = MakeWorkspace({1, 0, {10, 0.5}, {1, 2}});
  // The parameters are harmless, so the guard finds no overflow itself; the flag can stay true
  // only because it is left alone.
  ws.OverflowFlag = true;
  ExponentGuard(ws);
  EXPECT_TRUE(ws.OverflowFlag);
}

}  // namespace
}  // namespace felk
