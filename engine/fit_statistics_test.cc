/*
 * Checks the numbers computed after a fit, and the ordering of exponential terms, against small
 * curves whose results can be worked out by hand. Most cases build a workspace, overwrite the
 * observations, refresh the weights and then the weighted sum, and only then call FitStatistics,
 * because it reads Wss and Residuals as it finds them. The matrices are filled by hand, so no
 * fitter runs here. The two ordering tests call OrderExponentials directly on hand-written
 * parameters.
 */
#include "engine/fit_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/engine_test_util.h"

namespace felk {
namespace {

using testing::MakeCurve;
using testing::MakeWorkspace;

// A workspace as a Marquardt fit leaves it: NormalMatrix diagonal 4, inverse diagonal 0.5.
FitWorkspace AfterMarquardt(testing::CurveSetup setup) {
  FitWorkspace ws = MakeWorkspace(setup);
  ws.LastFitter = FitterKind::Marquardt;
  for (int i = 1; i <= ws.ParamCount; ++i) {
    // FitStatistics reads just the diagonals, so the other elements can stay as they were. With
    // these values a standard error is sqrt(0.5 / (4 (N - n)) Wss).
    ws.NormalMatrix[i][i] = 4;
    ws.SweepMatrix[i][i] = 0.5f;
  }
  return ws;
}

TEST(FitStatisticsTest, PerfectFit) {
  FitWorkspace ws = MakeCurve({1, 0, {10, 0.5}, {0.5, 1, 2, 4, 8}});
  ws.LastFitter = FitterKind::Marquardt;
  // The diagonal of NormalMatrix is a divisor: left at 0 it would give 0 / 0, a NaN standard error
  // and an Unsuitable outcome. With ones, the error is sqrt(1 / (1 x 3) x 0) = 0.
  ws.NormalMatrix[1][1] = ws.NormalMatrix[2][2] = 1;
  ws.SweepMatrix[1][1] = ws.SweepMatrix[2][2] = 1;
  ASSERT_EQ(ws.Wss, 0);
  EXPECT_EQ(FitStatistics(ws), FitOutcome::Finished);
  // ln 0 is minus infinity and would fail the finiteness check, so a zero Wss takes this fixed
  // value.
  EXPECT_EQ(ws.Aic, -1E+16f);
  EXPECT_EQ(ws.RSquare, 1);
  EXPECT_EQ(ws.GoodnessOfFit, 0);
  EXPECT_FLOAT_EQ(ws.CorrelationR, 1);
  EXPECT_EQ(ws.MaxAbsError, 0);
  EXPECT_EQ(ws.MaxRelErrorPct, 0);
  EXPECT_EQ(ws.StdErrors[1], 0);
  EXPECT_EQ(ws.CompartmentCount, 1);
}

TEST(FitStatisticsTest, StatisticsOfAnImperfectFit) {
  FitWorkspace ws = AfterMarquardt({1, 0, {10, 0.5}, {1, 2, 3, 4}});
  // New observations make the stored weights, residuals and Wss stale. The weights have to be set
  // first, since the weighted sum uses them.
  ws.Concentrations = {0, 6, 4, 2, 1.5f};
  SetWeights(ws);
  WeightedSumOfSquares(ws);
  const float wss = ws.Wss;
  ASSERT_EQ(FitStatistics(ws), FitOutcome::Finished);
  // SE = sqrt(M(i, i) / (A(i, i) (N - n)) Wss).
  EXPECT_NEAR(ws.StdErrors[1], std::sqrt(0.5 / (4 * 2) * wss), 1e-6);
  EXPECT_NEAR(ws.GoodnessOfFit, std::sqrt(wss / 2), 1e-6);
  // The second term is 2 x ParamCount = 2 x 2 = 4.
  EXPECT_NEAR(ws.Aic, 4 * std::log(wss) + 4, 1e-5);
  double syy = 0, largest_abs = 0, largest_rel = 0;
  for (int i = 1; i <= 4; ++i) {
    // 3.375 is the mean of the observations, (6 + 4 + 2 + 1.5) / 4. The sum is unweighted, as in
    // FitStatistics.
    syy += (ws.Concentrations[i] - 3.375) * (ws.Concentrations[i] - 3.375);
    largest_abs = std::max(largest_abs, std::fabs(double(ws.Residuals[i])));
    largest_rel = std::max(largest_rel, std::fabs(ws.Residuals[i] / ws.Concentrations[i] * 100.0));
  }
  EXPECT_NEAR(ws.RSquare, 1 - wss / syy, 1e-5);
  EXPECT_NEAR(ws.MaxAbsError, largest_abs, 1e-6);
  EXPECT_NEAR(ws.MaxRelErrorPct, largest_rel, 1e-4);
  EXPECT_GT(ws.CorrelationR, 0.9f);
  EXPECT_LE(ws.CorrelationR, 1.0f);
}

// Predictions proportional to the observations: r is 1, though single-precision rounding
// computes 1.0000001 for this curve.
TEST(FitStatisticsTest, CorrelationStaysWithinOne) {
  FitWorkspace ws = MakeCurve({1, 0, {1, 0.001f}, {0.5, 1, 2, 4, 8}});
  // Only the predictions change. The correlation is computed from them and the observations, while
  // Wss and Residuals keep the values they had before this loop.
  for (int i = 1; i <= ws.PairCount; ++i) ws.PredictedConc[i] = ws.Concentrations[i] * 1.1f;
  ASSERT_EQ(FitStatistics(ws), FitOutcome::Finished);
  EXPECT_LE(ws.CorrelationR, 1.0f);
  EXPECT_FLOAT_EQ(ws.CorrelationR, 1.0f);
}

TEST(FitStatisticsTest, SimplexGivesZeroStandardErrors) {
  FitWorkspace ws = AfterMarquardt({2, 0, {10, 0.1f, 5, 2}, {1, 2, 3, 4, 5, 6}});
  // The matrices stay filled and 6 points less 4 parameters leave 2 degrees of freedom, so the
  // zeros below can come only from the fitter kind.
  ws.LastFitter = FitterKind::Simplex;
  // Leftover values of 9 show that the errors are overwritten with 0 and not merely left alone.
  ws.StdErrors = {0, 9, 9, 9, 9};
  ws.Concentrations = {0, 5, 4, 3, 2, 1.5f, 1};
  SetWeights(ws);
  WeightedSumOfSquares(ws);
  ASSERT_EQ(FitStatistics(ws), FitOutcome::Finished);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(ws.StdErrors[i], 0);
}

TEST(FitStatisticsTest, OrderingOfTwoExponentials) {
  for (int model : {2, 5, 8, 9}) {
    FitWorkspace ws;
    ws.ModelNo = model;
    ws.ParamCount = ModelParamCount(model, 0);
    // The rate 0.1 in slot 2 is below the rate 2 in slot 4, so the pairs (7, 0.1) and (3, 2) must
    // trade places. Slots 5 and 6 must not move in any of the four models.
    ws.Params = {0, 7, 0.1f, 3, 2, 5, 0.5f};
    ws.StdErrors = {0, 0.7f, 0.01f, 0.3f, 0.2f, 0.05f, 0.06f};
    OrderExponentials(ws, true);
    const ParamArray params = {0, 3, 2, 7, 0.1f, 5, 0.5f};  // ka and tlag stay in place
    const ParamArray errors = {0, 0.3f, 0.2f, 0.7f, 0.01f, 0.05f, 0.06f};
    EXPECT_EQ(ws.Params, params) << "model " << model;
    EXPECT_EQ(ws.StdErrors, errors) << "model " << model;
  }
  // Models with one exponential are left as they are.
  FitWorkspace ws;
  ws.ModelNo = 7;
  ws.Params = {0, 7, 0.1f, 3};
  OrderExponentials(ws, true);
  EXPECT_EQ(ws.Params[2], 0.1f);
}

TEST(FitStatisticsTest, OrderingOfThreeExponentials) {
  // Each permutation of the rates (5, 1, 0.1), with coefficient 10 x rate so pairs are traceable.
  const float rates[6][3] = {{5, 1, 0.1f}, {5, 0.1f, 1}, {1, 5, 0.1f},
                             {1, 0.1f, 5}, {0.1f, 5, 1}, {0.1f, 1, 5}};
  for (const auto& r : rates) {
    FitWorkspace ws;
    ws.ModelNo = 3;
    ws.ParamCount = 6;
    for (int k = 0; k < 3; ++k) {
      // Example: rates (1, 5, 0.1) carry coefficients (10, 50, 1). The order {1, 0, 2} is the
      // first to match, as 5 >= 1 >= 0.1, and the coefficients become (50, 10, 1).
      ws.Params[2 * k + 1] = 10 * r[k];
      ws.Params[2 * k + 2] = r[k];
      // The errors are tied to the rate too, so an error that did not travel with its pair would
      // show up below.
      ws.StdErrors[2 * k + 1] = r[k];
      ws.StdErrors[2 * k + 2] = r[k] / 10;
    }
    OrderExponentials(ws, true);
    const float sorted[3] = {5, 1, 0.1f};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(ws.Params[2 * k + 2], sorted[k]) << r[0] << " " << r[1] << " " << r[2];
      EXPECT_EQ(ws.Params[2 * k + 1], 10 * sorted[k]);
      EXPECT_EQ(ws.StdErrors[2 * k + 1], sorted[k]);
    }
  }
}

TEST(FitStatisticsTest, UndefinedStatisticsAreZero) {
  // N = ParamCount: no degrees of freedom for the standard errors and the goodness of fit.
  FitWorkspace ws = AfterMarquardt({1, 0, {10, 0.5}, {1, 2}});
  ws.Concentrations = {0, 6, 4};
  SetWeights(ws);
  WeightedSumOfSquares(ws);
  ASSERT_EQ(FitStatistics(ws), FitOutcome::Finished);
  EXPECT_EQ(ws.GoodnessOfFit, 0);
  EXPECT_EQ(ws.StdErrors[1], 0);
  EXPECT_EQ(ws.StdErrors[2], 0);

  // Constant observations: r and R^2 are undefined. A zero observation has no relative error.
  ws = AfterMarquardt({1, 0, {10, 0.5}, {1, 2, 3}});
  // With every observation 0, Syy is 0 and each relative error would divide by 0; both cases are
  // guarded and give 0.
  ws.Concentrations = {0, 0, 0, 0};
  SetWeights(ws);
  WeightedSumOfSquares(ws);
  ASSERT_EQ(FitStatistics(ws), FitOutcome::Finished);
  EXPECT_EQ(ws.CorrelationR, 0);
  EXPECT_EQ(ws.RSquare, 0);
  EXPECT_EQ(ws.MaxRelErrorPct, 0);
  // The predictions are not 0, so the absolute residual stays positive even though the relative
  // one is reported as 0.
  EXPECT_GT(ws.MaxAbsError, 0);
}

TEST(FitStatisticsTest, NonFiniteResultIsUnsuitable) {
  FitWorkspace ws = AfterMarquardt({1, 0, {10, 0.5}, {1, 2, 3}});
  ws.Concentrations = {0, 6, 4, 2};
  SetWeights(ws);
  WeightedSumOfSquares(ws);
  // Wss is positive here, so the square root gets a negative argument and StdErrors[1] becomes
  // NaN, which the final finiteness check catches.
  ws.SweepMatrix[1][1] = -1;  // a negative inverse diagonal has no square root
  EXPECT_EQ(FitStatistics(ws), FitOutcome::Unsuitable);
  // Residuals near 1E+30 have squares near 1E+60, far above the float limit of about 3.4E+38.
  ws = AfterMarquardt({1, 0, {1E+30f, 0.5}, {1, 2, 3}});
  ws.Concentrations = {0, 6, 4, 2};
  SetWeights(ws);
  WeightedSumOfSquares(ws);  // overflows to infinity
  EXPECT_EQ(FitStatistics(ws), FitOutcome::Unsuitable);
}

}  // namespace
}  // namespace felk
