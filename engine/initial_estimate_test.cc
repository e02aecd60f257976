/*
 * Checks the initial estimates against curves built from known coefficients and rates. Some tests
 * call the shift, the lag search or the term conversion directly with hand-made terms, while
 * others run EstimateInitialValues from points to parameters. The helpers translate zero-based
 * test data into the one-based arrays of the engine. Several tests also compare the workspace with
 * a copy taken beforehand, since the estimate must leave the points as it found them.
 */
#include "engine/initial_estimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/models.h"
#include "engine/objective.h"

namespace felk {
namespace {

using Points = std::vector<float>;

// Leaves the weights unset, so a test that converts terms for model 8 or 9 directly has to call
// SetWeights first.
FitWorkspace Workspace(int model, int route, const Points& t, const Points& c,
                       float infusion_time = 0) {
  FitWorkspace ws;
  ws.ModelNo = model;
  ws.RouteCode = route;
  ws.ParamCount = ModelParamCount(model, route);
  ws.InfusionTime = infusion_time;
  ws.PairCount = static_cast<int>(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    ws.Times[i + 1] = t[i];
    ws.Concentrations[i + 1] = c[i];
  }
  return ws;
}

// Pairs are coefficient and rate, listed fastest first, because TermsToParams assigns roles by
// position and takes the last term as the terminal one.
ExponentialTerms Terms(std::vector<std::pair<float, float>> bl) {
  ExponentialTerms e;
  e.TermCount = static_cast<int>(bl.size());
  for (int k = 1; k <= e.TermCount; ++k) {
    e.B[k] = bl[k - 1].first;
    e.Lambda[k] = bl[k - 1].second;
  }
  return e;
}

// The infusion ends at 2, so the samples at 0.5 and 1 go and the one at exactly 2 stays as the new
// time 0.
TEST(PostInfusionShiftTest, DropsInfusionPointsAndUndoRestores) {
  FitWorkspace ws = Workspace(4, 1, {0.5f, 1, 2, 4, 8}, {1, 2, 3, 2, 1}, 2);
  const FitWorkspace before = ws;
  const SavedCurve saved = PostInfusionShift(ws);
  ASSERT_EQ(ws.PairCount, 3);
  EXPECT_EQ(ws.Times[1], 0);
  EXPECT_EQ(ws.Times[2], 2);
  EXPECT_EQ(ws.Times[3], 6);
  EXPECT_EQ(ws.Concentrations[1], 3);
  UndoPostInfusionShift(ws, saved);
  EXPECT_EQ(ws.PairCount, 5);
  // Whole arrays are compared, so the slots beyond the shortened count are covered too.
  EXPECT_EQ(ws.Times, before.Times);
  EXPECT_EQ(ws.Concentrations, before.Concentrations);
}

TEST(EstimateInitialValuesTest, InfusionModelFromThePostInfusionPoints) {
  // Model 4 with A = 10, k = 0.3, T = 2: after the infusion a plain exponential.
  const float a = 10, k = 0.3f, T = 2;
  const Points t = {0.5f, 1, 2, 4, 8};
  Points c;
  for (float ti : t) {
    // For t of at least T the second form equals a (1 - e^(-kT)) e^(-k (t - T)). Stripping
    // therefore sees a coefficient of 10 x 0.4512 = 4.512 at times 0, 2 and 6, and the conversion
    // has to bring it back to 10.
    c.push_back(ti < T ? a * (1 - std::exp(-k * ti))
                       : a * (std::exp(-k * (ti - T)) - std::exp(-k * ti)));
  }
  FitWorkspace ws = Workspace(4, 1, t, c, T);
  const FitWorkspace before = ws;
  // Three points remain after the shift, exactly the minimum for a one-term model.
  const InitialEstimate est = EstimateInitialValues(ws, {.AutomaticRules = true});
  ASSERT_FALSE(est.Failed());
  EXPECT_NEAR(ws.Params[1], a, 1E-3f);
  EXPECT_NEAR(ws.Params[2], k, 1E-5f);
  // The fit that follows sees all five points as read.
  EXPECT_EQ(ws.PairCount, 5);
  EXPECT_EQ(ws.Times, before.Times);
  EXPECT_EQ(ws.Concentrations, before.Concentrations);
  EXPECT_STREQ(ws.WeightLabel, "1");
}

TEST(TermsToParamsTest, OneCompartmentLagTime) {
  // The concentrations are placeholders: the conversion for models 6 and 7 reads the terms and not
  // the points.
  FitWorkspace ws = Workspace(6, 2, {0.5f, 1, 2}, {1, 1, 1});
  // The curve starts at -12 + 10 = -2 and crosses zero at ln(12 / 10) / (1.5 - 0.2), so the lag is
  // positive and the automatic rules leave the model alone.
  const TermsConversion conv = TermsToParams(ws, Terms({{-12, 1.5f}, {10, 0.2f}}), true);
  const float tlag = std::log(1.2f) / 1.3f;
  EXPECT_NEAR(tlag, 0.1402f, 1E-4f);
  EXPECT_FLOAT_EQ(conv.LagTime, tlag);
  EXPECT_FALSE(conv.SwitchedModel);
  EXPECT_EQ(ws.ModelNo, 6);
  EXPECT_FLOAT_EQ(ws.Params[1], 10 * std::exp(-0.2f * tlag));
  EXPECT_FLOAT_EQ(ws.Params[2], 0.2f);
  EXPECT_FLOAT_EQ(ws.Params[3], 1.5f);
  EXPECT_FLOAT_EQ(ws.Params[4], tlag);
}

TEST(TermsToParamsTest, NegativeLagMovesToTheModelWithoutLagOnlyUnderAutomaticRules) {
  const ExponentialTerms e = Terms({{-8, 1.5f}, {10, 0.2f}});  // tlag = ln 0.8 / 1.3 < 0
  FitWorkspace automatic = Workspace(6, 2, {0.5f, 1, 2}, {1, 1, 1});
  EXPECT_TRUE(TermsToParams(automatic, e, true).SwitchedModel);
  EXPECT_EQ(automatic.ModelNo, 7);
  EXPECT_EQ(automatic.ParamCount, 3);
  // The mean of the magnitudes 8 and 10.
  EXPECT_FLOAT_EQ(automatic.Params[1], 9);
  EXPECT_FLOAT_EQ(automatic.Params[2], 0.2f);
  EXPECT_FLOAT_EQ(automatic.Params[3], 1.5f);
  EXPECT_EQ(automatic.Params[4], 0);

  // The same terms without the automatic rules: the model stays 6 and the lag of about -0.17 is
  // kept as a parameter.
  FitWorkspace specified = Workspace(6, 2, {0.5f, 1, 2}, {1, 1, 1});
  EXPECT_FALSE(TermsToParams(specified, e, false).SwitchedModel);
  EXPECT_EQ(specified.ModelNo, 6);
  EXPECT_LT(specified.Params[4], 0);
}

TEST(TermsToParamsTest, ThreeTermsWithLag) {
  // Model 8 curve 6 e^(-0.8 tau) + 2 e^(-0.1 tau) - 8 e^(-3 tau), tau = t - 0.3, as terms in t.
  const float tlag = 0.3f;
  // Moving from tau to t multiplies each coefficient by e^(0.3 x rate), for example 6 e^0.24 =
  // 7.63. At tau = 0 the curve is 6 + 2 - 8 = 0, which puts its zero at t = 0.3.
  const ExponentialTerms e = Terms({{-8 * std::exp(3 * tlag), 3},
                                    {6 * std::exp(0.8f * tlag), 0.8f},
                                    {2 * std::exp(0.1f * tlag), 0.1f}});
  const Points t = {0.5f, 1, 2, 3, 4, 6, 8, 12};
  Points c;
  // Points on the curve itself give the comparison of the two assignments meaningful data to
  // decide on.
  for (float ti : t) c.push_back(e.At(ti));
  for (int model : {8, 9}) {
    FitWorkspace ws = Workspace(model, 2, t, c);
    SetWeights(ws);
    const TermsConversion conv = TermsToParams(ws, e, true);
    EXPECT_NEAR(conv.LagTime, tlag, 0.5f / 50) << model;  // a step of t(1) / 50
    // The search may stop one step late, and 0.01 more lag lowers 6 to about 5.95, hence the wide
    // tolerance.
    EXPECT_NEAR(ws.Params[1], 6, 0.1f) << model;
    EXPECT_FLOAT_EQ(ws.Params[2], 0.8f) << model;
    EXPECT_NEAR(ws.Params[3], 2, 0.01f) << model;
    EXPECT_FLOAT_EQ(ws.Params[4], 0.1f) << model;
    // Rate 3 in this slot shows that the middle term was taken as the distribution phase; the
    // other assignment would put 0.8 here.
    EXPECT_FLOAT_EQ(ws.Params[5], 3) << model;
    EXPECT_EQ(ws.Params[6], model == 8 ? conv.LagTime : 0) << model;
  }
}

TEST(TermsToParamsTest, PositiveCurveAtTimeZeroGivesANegativeLag) {
  const ExponentialTerms e = Terms({{-5, 3}, {2, 0.8f}, {4, 0.1f}});  // S0 = 1 > 0
  FitWorkspace automatic = Workspace(8, 2, {0.5f, 1, 2, 4, 6, 8}, {1, 2, 2, 1, 1, 1});
  SetWeights(automatic);
  // The search steps backwards by 0.01 and stops at -0.07, the first step where the fast negative
  // term outweighs the other two.
  const TermsConversion conv = TermsToParams(automatic, e, true);
  EXPECT_LT(conv.LagTime, 0);
  EXPECT_TRUE(conv.SwitchedModel);
  EXPECT_EQ(automatic.ModelNo, 9);
  EXPECT_EQ(automatic.ParamCount, 5);
  EXPECT_FLOAT_EQ(automatic.Params[3], 4);  // lag 0: no shift of the coefficients
  EXPECT_EQ(automatic.Params[6], 0);

  FitWorkspace specified = Workspace(8, 2, {0.5f, 1, 2, 4, 6, 8}, {1, 2, 2, 1, 1, 1});
  SetWeights(specified);
  TermsToParams(specified, e, false);
  EXPECT_EQ(specified.ModelNo, 8);
  // Both workspaces have the same first sampling time, so the search takes the same steps and the
  // unswitched model stores the same negative lag.
  EXPECT_FLOAT_EQ(specified.Params[6], conv.LagTime);
}

TEST(ThreeTermLagTimeTest, ZeroSearch) {
  const float h = 0.5f / 50;
  // Negative at time 0: the first step at which the curve is no longer negative.
  const ExponentialTerms rising = Terms({{-10, 2}, {3, 0.5f}, {5, 0.1f}});
  // The curve is -2 at time 0; steps of 0.01 reach 0.13, where it first becomes positive.
  const float lag = ThreeTermLagTime(rising, 0.5f);
  EXPECT_GT(lag, 0);
  EXPECT_GE(rising.At(lag), 0);
  // Together with the line above, this pins the result to the first step past the crossing rather
  // than some later one.
  EXPECT_LT(rising.At(lag - h), 0);
  EXPECT_EQ(ThreeTermLagTime(Terms({{-5, 2}, {3, 0.5f}, {2, 0.1f}}), 0.5f), 0);  // S0 = 0
  // A curve without a zero: the bounded search takes no lag.
  EXPECT_EQ(ThreeTermLagTime(Terms({{1, 2}, {1, 0.5f}, {1, 0.1f}}), 0.5f), 0);
  // The step is t(1) / 50 = 0, so the function returns before searching.
  EXPECT_EQ(ThreeTermLagTime(rising, 0), 0);  // first sample at time 0
}

TEST(EstimateInitialValuesTest, MinimumPointsUnderAutomaticRules) {
  struct Case {
    int model, route, points;
    float infusion_time;
    bool fails;
  };
  // Models 1 to 3 are tried one point below the limit and exactly at it. In the first infusion
  // case, an end at 1.5 leaves the samples at 2 and 3, too few for one term; an end at 0.2 leaves
  // all four.
  const Case cases[] = {
      {1, 0, 2, 0, true},  {1, 0, 3, 0, false}, {2, 0, 3, 0, true},  {2, 0, 4, 0, false},
      {3, 0, 5, 0, true},  {3, 0, 6, 0, false}, {6, 2, 3, 0, true},  {9, 2, 5, 0, true},
      // Route 1 counts the points after the infusion: 4 read, 2 in use.
      {4, 1, 4, 1.5f, true}, {4, 1, 4, 0.2f, false},
  };
  const Points t = {0.5f, 1, 2, 3, 4, 6};
  const Points c = {9, 7, 5, 3.5f, 2.5f, 1.5f};
  for (const Case& k : cases) {
    FitWorkspace ws = Workspace(k.model, k.route, Points(t.begin(), t.begin() + k.points),
                                Points(c.begin(), c.begin() + k.points), k.infusion_time);
    // Recognisable values, so that a failed estimate can be seen to put the parameters back.
    ws.Params = {0, 1, 2, 3, 4, 5, 6};
    const FitWorkspace before = ws;
    const InitialEstimate est = EstimateInitialValues(ws, {.AutomaticRules = true});
    EXPECT_EQ(est.Failed(), k.fails) << "model " << k.model << ", " << k.points << " points";
    EXPECT_EQ(ws.PairCount, k.points);
    EXPECT_EQ(ws.Times, before.Times);
    if (est.Failed()) {
      EXPECT_EQ(ws.Params, before.Params);
      EXPECT_EQ(ws.ModelNo, before.ModelNo);
    }
  }
}

TEST(EstimateInitialValuesTest, ReportsTheBestSplit) {
  const Points t = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12};
  Points c;
  for (float ti : t) c.push_back(8 * std::exp(-1.2f * ti) + 2 * std::exp(-0.15f * ti));
  FitWorkspace ws = Workspace(2, 0, t, c);
  ws.WeightCode = 2;
  const InitialEstimate est = EstimateInitialValues(ws);
  ASSERT_FALSE(est.Failed());
  // The terminal phase needs at least two points, and with ten points an upper limit of 8 leaves
  // two for the first phase.
  EXPECT_GE(est.BestTerms.TerminalCount, 2);
  EXPECT_LE(est.BestTerms.TerminalCount, 8);
  EXPECT_FLOAT_EQ(ws.Params[1], est.BestTerms.Terms.B[1]);
  EXPECT_FLOAT_EQ(ws.Params[4], est.BestTerms.Terms.Lambda[2]);
  EXPECT_STREQ(ws.WeightLabel, "1/C^2");
  // Weights count from 1 and c from 0, so both sides refer to the last point.
  EXPECT_EQ(ws.Weights[10], 1 / (c[9] * c[9]));
  // Every regression and EstimateWss carry the weights 1/C^2 of the points.
  Points w;
  float mean = 0, syy = 0;
  // The mean is built here from values already divided by the count, while the estimate divides
  // the sum once, so syy may differ in its last digits. The exact checks below are on the split,
  // the coefficients and EstimateWss.
  for (float ci : c) {
    w.push_back(1 / (ci * ci));
    mean += ci / static_cast<float>(c.size());
  }
  for (float ci : c) syy += (ci - mean) * (ci - mean);
  // Calls the stripping without a workspace, to show that the estimate passes on the same points
  // and weights.
  const StripCandidate direct = StripCurve({t, c, w, syy}, StripShapeOf(2));
  EXPECT_EQ(direct.TerminalCount, est.BestTerms.TerminalCount);
  EXPECT_EQ(direct.Terms.B, est.BestTerms.Terms.B);
  EXPECT_EQ(direct.EstimateWss, est.BestTerms.EstimateWss);
  // The semi-automatic estimate takes the split it is given.
  const InitialEstimate fixed =
      EstimateInitialValues(ws, {.FixedSplit = true, .TerminalCount = 3});
  // The workspace is reused from the first estimate, which left its points in place.
  ASSERT_FALSE(fixed.Failed());
  EXPECT_EQ(fixed.BestTerms.TerminalCount, 3);
}

TEST(EstimateInitialValuesTest, NonlinearModelsAreNotStripped) {
  // Four falling points would be enough for a one-term model; the failure comes from the model
  // number, which is turned away before the points are looked at.
  FitWorkspace ws = Workspace(10, 0, {1, 2, 3, 4}, {4, 3, 2, 1});
  EXPECT_TRUE(EstimateInitialValues(ws).Failed());
}

}  // namespace
}  // namespace felk
