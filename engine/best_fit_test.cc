#include "engine/best_fit.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/fitters.h"
#include "engine/initial_estimate.h"
#include "engine/models.h"
#include "engine/objective.h"
#include "engine/fit_statistics.h"
#include "engine/normal_equations.h"

namespace felk {
namespace {

// An oral curve of model 6 with scatter, estimated and fitted as the batch computation does
// (the lag-time rule may switch the estimate to model 7; the Simplex fitter where the Marquardt
// fitter gives up), then finished.
struct Finished {
  int EstimateModel = 0;
  int FitterModel = 0;
  float FitterWss = 0;
  FinishOutcome Outcome = FinishOutcome::Kept;
  FitWorkspace Ws;
};

Finished FitAndFinish(float lag, float ka) {
  const float times[] = {0.5f, 0.75f, 1, 1.5f, 2, 3, 4, 6, 8, 12};
  const float scatter[] = {0.05f, -0.04f, 0.03f, -0.06f, 0.02f, 0.04f, -0.03f, 0.05f, -0.02f, 0.03f};
  Finished f;
  FitWorkspace& ws = f.Ws;
  ws.RouteCode = 2;
  SelectModel(ws, 6);
  ws.PairCount = 10;
  ws.Params = {0, 10, 0.2f, ka, lag};
  for (int i = 1; i <= 10; ++i) {
    ws.Times[i] = times[i - 1];
    ws.Concentrations[i] = ModelConcentration(ws, times[i - 1]) * (1 + scatter[i - 1]);
  }
  ws.WeightCode = 1;
  EXPECT_FALSE(EstimateInitialValues(ws, {.AutomaticRules = true}).Failed());
  f.EstimateModel = ws.ModelNo;
  const ParamArray estimate = ws.Params;
  SetWeights(ws);
  EXPECT_TRUE(EvaluateFit(ws));
  if (!MarquardtFit(ws).Finished()) {
    // The programs' fallback: the Simplex fitter from the estimate.
    ws.ModelNo = f.EstimateModel;
    ws.ParamCount = ModelParamCount(ws.ModelNo, 2);
    ws.Params = estimate;
    EXPECT_TRUE(SimplexFit(ws).Finished());
  }
  f.FitterModel = ws.ModelNo;
  f.FitterWss = ws.Wss;
  f.Outcome = FinishFit(ws, {6, f.EstimateModel, estimate});
  return f;
}

// The stripped lag time came out negative and the estimate moved to model 7; a lag-time
// candidate that keeps its lag >= 0 brings the fit back to model 6 with a smaller Wss. A curve
// that is positive at time 0 has no such candidate and stays with model 7.
TEST(FinishFit, ModelWithLagStandsWhenALagOfZeroOrMoreFits) {
  const Finished positive = FitAndFinish(0.2f, 4);
  ASSERT_EQ(positive.EstimateModel, 7) << "the estimate's lag time is no longer negative";
  ASSERT_EQ(positive.FitterModel, 7);
  EXPECT_EQ(positive.Outcome, FinishOutcome::Improved);
  EXPECT_EQ(positive.Ws.ModelNo, 6);
  EXPECT_EQ(positive.Ws.ParamCount, 4);
  EXPECT_GE(positive.Ws.Params[4], 0);
  EXPECT_LT(positive.Ws.Wss, positive.FitterWss);
  EXPECT_EQ(positive.Ws.LastFitter, FitterKind::Marquardt);

  const Finished negative = FitAndFinish(-0.3f, 2);
  ASSERT_EQ(negative.EstimateModel, 7);
  EXPECT_EQ(negative.Ws.ModelNo, 7);
  EXPECT_EQ(negative.Ws.ParamCount, 3);
}

// Whatever the starts find, the result is never worse than the fitter's own.
TEST(FinishFit, NeverWorseThanTheFitter) {
  for (float lag : {0.1f, 0.3f, 0.45f, -0.3f}) {
    for (float ka : {1.0f, 2.0f, 4.0f}) {
      SCOPED_TRACE("lag " + std::to_string(lag) + " ka " + std::to_string(ka));
      const Finished f = FitAndFinish(lag, ka);
      EXPECT_LE(f.Ws.Wss, f.FitterWss);
      if (f.Outcome == FinishOutcome::Kept) {
        EXPECT_EQ(f.Ws.Wss, f.FitterWss);
      }
      // The evaluation belongs to the parameters.
      FitWorkspace check = f.Ws;
      ASSERT_TRUE(EvaluateFit(check));
      EXPECT_EQ(check.Wss, f.Ws.Wss);
    }
  }
}

// A two-compartment oral subject fitted with model 7 at 1/C^2: the best fit lies where ka runs to
// infinity. A fitter's result out there has a Wss that no fit of the finish undercuts, yet no
// finite standard errors, so its statistics fail and the record would be stored as a failure.
// The finish stores a fit with finite statistics within 1 % of that Wss instead.
TEST(FinishFit, AResultWithoutFiniteStatisticsGivesWayToAUsableFit) {
  const float times[] = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12, 16, 24};
  const float c[] = {2.51060534f, 3.10778713f, 3.12468815f, 2.43130422f, 2.0123024f, 1.47904098f,
                     1.20358741f, 0.929947436f, 0.682074547f, 0.428751826f, 0.235461637f, 0.0899663791f};
  FitWorkspace ws;
  ws.RouteCode = 2;
  ws.Dose = 100;
  ws.PairCount = 12;
  for (int i = 1; i <= 12; ++i) {
    ws.Times[i] = times[i - 1];
    ws.Concentrations[i] = c[i - 1];
  }
  SelectModel(ws, 7);
  ws.WeightCode = kWeightInverseCSquared;
  SetWeights(ws);
  // The limit's A and k; ka far beyond the sampling, as the fitter leaves it.
  ws.Params = {0, 2.57488322f, 0.148146495f, 1e6f};
  ASSERT_TRUE(EvaluateFit(ws));
  ASSERT_FALSE(RefreshMatrices(ws));
  ws.LastFitter = FitterKind::Marquardt;
  FitWorkspace fitter = ws;
  ASSERT_NE(FitStatistics(fitter), FitOutcome::Finished) << "the fitter's result has statistics now";

  EXPECT_EQ(FinishFit(ws, {6, 7, ws.Params}), FinishOutcome::Improved);
  EXPECT_LE(ws.Wss, 1.01f * fitter.Wss);
  EXPECT_EQ(ws.ParamCount, ModelParamCount(ws.ModelNo, 2));
  FitWorkspace stored = ws;
  EXPECT_EQ(FitStatistics(stored), FitOutcome::Finished);
}

// An oral curve whose peak is its first sample: the smallest Wss of model 8 lies where alpha and
// ka run to infinity and the lag time towards the first sample, so that the curve is two
// exponentials with free coefficients from there on (Wss 0.0521174 in double precision; the
// one-compartment-like basin the fitter ends in lies at 0.0668). The fit is stored in the domain
// within 1 % of that limit.
TEST(FinishFit, AlphaAndKaRunningToInfinityAfterALagTime) {
  const float times[] = {0.5f, 1, 1.25f, 2, 3, 4, 6, 8, 12, 24, 30, 48};
  const float concentrations[] = {2.626f, 2.251f, 2.442f, 2.133f, 1.963f, 1.941f,
                                  1.64f,  1.303f, 0.9469f, 0.4197f, 0.2999f, 0.09152f};
  FitWorkspace ws;
  ws.RouteCode = 2;
  ws.Dose = 100;
  SelectModel(ws, 8);
  ws.PairCount = 12;
  for (int i = 1; i <= 12; ++i) {
    ws.Times[i] = times[i - 1];
    ws.Concentrations[i] = concentrations[i - 1];
  }
  ws.WeightCode = 0;
  ASSERT_TRUE(FitModelToCurve(ws));
  EXPECT_EQ(ws.ModelNo, 8);
  EXPECT_LE(ws.Wss, 1.01f * 0.0521174f);
  EXPECT_GE(ws.Params[6], 0);
  EXPECT_LT(ws.Params[6], times[0]);
  for (int j : {2, 4, 5}) EXPECT_GT(ws.Params[j], 0) << j;
}

}  // namespace
}  // namespace felk
