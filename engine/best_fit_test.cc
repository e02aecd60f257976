#include "engine/best_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine_test_util.h"
#include "engine/fitters.h"
#include "engine/initial_estimate.h"
#include "engine/model_domain.h"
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
  FitWorkspace ws = testing::MeasuredCurve(7, kExtravascular, 100, times, c);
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
  FitWorkspace ws = testing::MeasuredCurve(8, kExtravascular, 100, times, concentrations);
  ws.WeightCode = 0;
  ASSERT_TRUE(FitModelToCurve(ws));
  EXPECT_EQ(ws.ModelNo, 8);
  EXPECT_LE(ws.Wss, 1.01f * 0.0521174f);
  EXPECT_GE(ws.Params[6], 0);
  EXPECT_LT(ws.Params[6], times[0]);
  for (int j : {2, 4, 5}) EXPECT_GT(ws.Params[j], 0) << j;
}

// Models 3 and 8 at the limits and basins their grids miss, each reached by one kind of start.
// The best Wss known comes from a reference fit in double precision; an attained optimum is
// reached within 0.1 %, a limit within 1 %.
struct LimitCase {
  const char* Name;
  int ModelNo;
  int WeightCode;
  std::vector<float> Times, Concentrations;
  double BestWss, Within;
};

const LimitCase kLimitCases[] = {
    {"a term seen at the first sample only, its limit without standard errors in single precision", 3, 0,
     {0.05f, 0.117f, 0.25f, 0.5f, 1, 1.5f, 2, 3, 5, 8, 12, 24},
     {6.912f, 4.506f, 4.821f, 5.024f, 3.24f, 4.091f, 2.767f, 2.432f, 1.653f, 1.512f, 0.8897f, 0.365f},
     1.548177, 1e-3},
    {"a term seen at the first sample only", 3, 2,
     {0.05f, 0.167f, 0.5f, 1, 2, 4, 8, 24, 48},
     {1.306f, 1.624f, 1.178f, 1.463f, 0.7523f, 0.4577f, 0.2718f, 0.05562f, 0.005406f},
     0.08565757, 1e-2},
    {"two terms seen at the first two samples only", 3, 0,
     {0.083f, 0.25f, 0.5f, 1.25f, 2.5f, 4, 8, 24, 48},
     {5.304f, 4.921f, 5.152f, 4.339f, 3.476f, 2.86f, 1.422f, 0.2203f, 0.0179f},
     0.05755397, 1e-2},
    {"the best double fit lost to round-off in single precision", 3, 0,
     {0.033f, 0.167f, 0.5f, 1.5f, 3, 8, 24, 48},
     {4.269f, 2.225f, 3.983f, 2.448f, 1.466f, 0.7471f, 0.1156f, 0.01187f},
     0.3350251, 1e-2},
    {"a coefficient at the limit beyond what the results file holds", 3, 0,
     {0.083f, 0.25f, 0.75f, 2, 4, 8, 12, 48},
     {0.9081f, 0.7371f, 0.7618f, 0.5417f, 0.3992f, 0.2357f, 0.1563f, 0.005886f},
     0.005152928, 1e-2},
    {"a fast pair merging, away from the best grid points", 3, 0,
     {0.05f, 0.167f, 0.75f, 1.5f, 4, 8, 24, 48},
     {9.611f, 8.729f, 7.696f, 7.327f, 4.402f, 2.286f, 0.4045f, 0.04055f},
     0.1582954, 1e-2},
    {"alpha and beta merging, beyond single precision at the limit", 8, 0,
     {0.25f, 0.5f, 0.75f, 1.25f, 2, 3, 4, 6, 10, 16, 24, 36},
     {0.1963f, 0.4003f, 0.641f, 0.9049f, 1.16f, 1.186f, 1.217f, 1.169f, 0.9706f, 0.477f, 0.2249f, 0.06005f},
     0.01148088, 1e-2},
    {"the best at lag time 0", 8, 2,
     {0.5f, 0.75f, 1, 1.5f, 2, 2.5f, 3, 4, 6, 8, 10, 12, 16, 30, 36, 48},
     {5.337f, 5.084f, 4.531f, 3.664f, 2.87f, 2.166f, 1.874f, 1.442f, 1.248f, 0.9125f, 0.7776f, 0.6482f,
      0.4172f, 0.08392f, 0.04759f, 0.01519f},
     0.03547605, 1e-3},
    {"a lag time after a positive concentration at time 0", 8, 2,
     {0, 0.333f, 0.5f, 0.625f, 1, 1.75f, 2.5f, 4.5f, 7, 10, 16, 24, 48},
     {1.374f, 2.936f, 34.13f, 36.25f, 32.17f, 20.34f, 13.65f, 10.32f, 8.488f, 6.159f, 2.719f, 0.9588f,
      0.04524f},
     1.037398, 1e-3},
    {"the best at lag time 0 in the basin of model 9 alone", 8, 1,
     {0.167f, 1.25f, 3, 4, 4.5f, 6, 8, 9, 11, 12, 48},
     {0.4806f, 6.778f, 8.184f, 7.96f, 6.652f, 6.375f, 5.642f, 4.56f, 4.028f, 4.003f, 0.1668f},
     0.1294105, 1e-3},
    {"the slower rate running to 0", 8, 2,
     {0, 0.5f, 1, 2.5f, 3.5f, 4, 5, 6, 8, 9, 11, 12, 24},
     {0, 0.01927f, 0.4715f, 0.697f, 0.4871f, 0.6734f, 0.5101f, 0.5926f, 0.5291f, 0.3566f, 0.3716f,
      0.2659f, 0.141f},
     0.1993662, 1e-3},
};

TEST(FinishFit, ReachesTheLimitsAndBasinsOfModelsThreeAndEight) {
  for (const LimitCase& c : kLimitCases) {
    SCOPED_TRACE(c.Name);
    FitWorkspace ws = testing::MeasuredCurve(c.ModelNo, c.ModelNo == 3 ? kIntravenous : kExtravascular,
                                             100, c.Times, c.Concentrations);
    ws.WeightCode = c.WeightCode;
    ASSERT_TRUE(FitModelToCurve(ws));
    EXPECT_EQ(ws.ModelNo, c.ModelNo);
    EXPECT_LE(ws.Wss, (1 + c.Within) * c.BestWss);
    EXPECT_TRUE(InModelDomain(ws, ws.ModelNo, ws.Params));
    // The results file holds magnitudes up to 1.701411E+38 (Microsoft Binary Format).
    for (int j = 1; j <= ws.ParamCount; ++j) EXPECT_LE(std::fabs(ws.Params[j]), 1.701411e38f) << j;
    FitWorkspace checked = ws;
    EXPECT_EQ(FitStatistics(checked), FitOutcome::Finished);
  }
}

// Model 9 beside its limits where ka runs to infinity (the curve a sum of two exponentials from
// time 0), merges with a disposition rate, or the curve falls to 0 before the last sample, each
// reached by one kind of start; best Wss and tolerance as above.
const LimitCase kModelNineCases[] = {
    {"a finite ka just seen at the first samples, beside the sum of two exponentials", 9, 0,
     {0.5f, 0.75f, 1.25f, 1.5f, 2, 3, 4, 6, 8, 10, 16, 24},
     {0.5216f, 0.9118f, 1.345f, 1.43f, 1.441f, 1.927f, 2.49f, 3.286f, 2.811f, 3.26f, 2.159f, 1.692f},
     0.4952415, 1e-3},
    {"a rate running to infinity where the best grid point's coefficients cancel", 9, 1,
     {0, 0.25f, 4, 6, 7, 8, 9, 10, 11, 12, 48},
     {0, 0.04061f, 0.3252f, 0.2946f, 0.2942f, 0.3051f, 0.2172f, 0.2154f, 0.2033f, 0.2182f, 0.003111f},
     0.01458128, 1e-2},
    {"ka merging with a disposition rate while the other runs to 0, a plateau", 9, 0,
     {0.5f, 0.75f, 1, 1.25f, 2, 2.5f, 3, 4, 5, 6, 8, 10, 16, 24, 30, 36},
     {0.7023f, 1.058f, 1.472f, 1.045f, 2.342f, 2.126f, 1.731f, 3.614f, 3.727f, 3.056f, 4.412f, 4.182f,
      1.891f, 1.807f, 1.601f, 1.441f},
     3.681842, 1e-2},
    {"a fall to 0 within a long last interval, clipped there", 9, 0,
     {0, 0.117f, 0.5f, 3.5f, 4.5f, 6, 7, 9, 11, 12, 48},
     {0, 0.0332f, 0.1331f, 0.343f, 0.2361f, 0.2915f, 0.2715f, 0.1981f, 0.1561f, 0.133f, 0.006335f},
     0.006056173, 1e-2},
};

TEST(FinishFit, ReachesTheBasinsAndLimitsOfModelNine) {
  for (const LimitCase& c : kModelNineCases) {
    SCOPED_TRACE(c.Name);
    FitWorkspace ws = testing::MeasuredCurve(c.ModelNo, kExtravascular, 100, c.Times, c.Concentrations);
    ws.WeightCode = c.WeightCode;
    ASSERT_TRUE(FitModelToCurve(ws));
    EXPECT_EQ(ws.ModelNo, 9);
    EXPECT_LE(ws.Wss, (1 + c.Within) * c.BestWss);
    EXPECT_TRUE(InModelDomain(ws, ws.ModelNo, ws.Params));
    FitWorkspace checked = ws;
    EXPECT_EQ(FitStatistics(checked), FitOutcome::Finished);
  }
}

// The estimate of model 8 switched to model 9 (its lag time came out negative); the best of
// model 8 lets ka run to infinity after a lag time, a curve that model 8 at lag time 0 (model 9
// with ka running to infinity) ties with by round-off: model 8 keeps its lag.
TEST(FinishFit, AfterTheSwitchAFitAfterALagTimeThatTiesWithLagZeroKeepsTheLag) {
  const float times[] = {0.5f, 0.75f, 1.25f, 1.5f, 2, 3, 4, 6, 8, 10, 16, 24};
  const float concentrations[] = {2.304f, 1.178f, 1.382f, 0.9821f, 1.015f, 0.801f,
                                  0.6194f, 0.4084f, 0.5291f, 0.6574f, 0.3455f, 0.1598f};
  FitWorkspace ws = testing::MeasuredCurve(9, kExtravascular, 50, times, concentrations);
  ws.WeightCode = 1;
  ASSERT_FALSE(EstimateInitialValues(ws).Failed());
  const ParamArray estimate = ws.Params;
  SetWeights(ws);
  ASSERT_TRUE(EvaluateFit(ws));
  ws.ConvergentPrecision = 0.001f;
  if (!MarquardtFit(ws).Finished()) {
    FitOptions simplex;
    simplex.ResetPrecisionOnEntry = true;
    simplex.ReloadSavedEstimates = true;
    simplex.SavedEstimates = estimate;
    SelectModel(ws, 9);
    ASSERT_TRUE(SimplexFit(ws, simplex).Finished());
  }
  FinishFit(ws, {8, 9, estimate});
  EXPECT_EQ(ws.ModelNo, 8);
  EXPECT_LE(ws.Wss, 1.001 * 0.3852025);
  EXPECT_TRUE(InModelDomain(ws, ws.ModelNo, ws.Params));
}

}  // namespace
}  // namespace felk
