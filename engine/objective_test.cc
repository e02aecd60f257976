/*
 * Tests the weights, the weighted sum of squares and the overflow guard, and also the
 * straight-line regression. Expected values are worked out in double or by hand. Where a function
 * must leave a field alone, the test first stores an arbitrary value there and looks for it
 * afterwards.
 */
#include "engine/objective.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/engine_test_util.h"

namespace felk {
namespace {

using testing::MakeWorkspace;

TEST(ObjectiveTest, WeightsAndLabels) {
  struct Case {
    int code;
    float conc;
    float weight;
    const char* label;
  };
  const Case cases[] = {
      {0, 4, 1, "1"},
      {1, 4, 0.25f, "1/C"},
      {2, 4, 0.0625f, "1/C^2"},
      // A concentration of 0 gets weight 1 under every code: no weight is infinite.
      {0, 0, 1, "1"},
      {1, 0, 1, "1/C"},
      {2, 0, 1, "1/C^2"},
  };
  for (const Case& c : cases) {
    FitWorkspace ws;
    ws.PairCount = 1;
    ws.Concentrations[1] = c.conc;
    ws.WeightCode = c.code;
    SetWeights(ws);
    // Exact comparison is possible because 1/4 and 1/16 have no rounding in binary.
    EXPECT_EQ(ws.Weights[1], c.weight) << "code " << c.code << " C " << c.conc;
    EXPECT_STREQ(ws.WeightLabel, c.label);
  }
}

TEST(ObjectiveTest, WeightedSumOfSquares) {
  FitWorkspace ws = MakeWorkspace({1, 0, {10, 0.5}, {0, 2}});
  ws.Concentrations = {0, 11, 3};
  ws.WeightCode = 1;
  SetWeights(ws);
  WeightedSumOfSquares(ws);
  const double p2 = 10 * std::exp(-1.0);
  EXPECT_FLOAT_EQ(ws.PredictedConc[1], 10);
  EXPECT_NEAR(ws.PredictedConc[2], p2, 1e-5);
  EXPECT_FLOAT_EQ(ws.Residuals[1], 1);
  // 1 / 11 + 0.679^2 / 3 = 0.091 + 0.154 = 0.245; each weight is the inverse of the observed, not
  // the predicted, concentration.
  EXPECT_NEAR(ws.Wss, 1.0 / 11 + (3 - p2) * (3 - p2) / 3, 1e-5);
}

TEST(ObjectiveTest, EvaluateFitStopsAtTheGuard) {
  // A negative rate constant makes the exponential grow: at t = 31 the exponent is +31, which
  // fires the guard.
  FitWorkspace ws = MakeWorkspace({1, 0, {10, -1}, {1, 31}});
  ws.Concentrations = {0, 1, 1};
  SetWeights(ws);
  ws.Wss = 123;
  EXPECT_FALSE(EvaluateFit(ws));
  EXPECT_TRUE(ws.OverflowFlag);
  EXPECT_EQ(ws.Wss, 123);  // nothing evaluated
  ws.OverflowFlag = false;
  ws.Params[2] = 0.1f;
  EXPECT_TRUE(EvaluateFit(ws));
  EXPECT_FALSE(ws.OverflowFlag);
}

TEST(LineRegressionTest, KnownLine) {
  const std::vector<float> x = {1, 2, 3, 4, 5};
  const std::vector<float> y = {2.1f, 3.9f, 6.2f, 7.8f, 10.1f};
  LineFit fit;
  LineRegression(x, y, fit);
  // Reference values of the same sums in double.
  EXPECT_NEAR(fit.Slope, 1.99, 1e-5);
  EXPECT_NEAR(fit.Intercept, 0.05, 1e-4);
  const double q = 0.107;  // sum of squared residuals about the line
  const double lyy = 39.708;
  EXPECT_NEAR(fit.RSquare, 1 - q / lyy, 1e-5);
  // Five points less two fitted coefficients leave 3 degrees of freedom.
  EXPECT_NEAR(fit.ResidualVariance, q / 3, 1e-4);
  // The 10 is the sum of squared deviations of x from its mean 3: 4 + 1 + 0 + 1 + 4.
  EXPECT_NEAR(fit.SlopeStdError, std::sqrt(q / 3 / 10), 1e-4);
  EXPECT_NEAR(fit.TValue, 1.99 / std::sqrt(q / 3 / 10), 0.05);
}

TEST(LineRegressionTest, UndefinedSlopeErrorKeepsThePreviousValues) {
  LineFit fit;
  // Marker values that the regression must not overwrite when the slope error is undefined.
  fit.SlopeStdError = 7;
  fit.TValue = 8;
  // Points exactly on a line: s2 = 0, so s2 / Lxx is not positive.
  const std::vector<float> x = {1, 2, 3, 4};
  const std::vector<float> on_line = {1, 3, 5, 7};
  LineRegression(x, on_line, fit);
  EXPECT_FLOAT_EQ(fit.Slope, 2);
  EXPECT_FLOAT_EQ(fit.Intercept, -1);
  EXPECT_FLOAT_EQ(fit.RSquare, 1);
  EXPECT_EQ(fit.SlopeStdError, 7);
  EXPECT_EQ(fit.TValue, 8);
  // A horizontal line has Lyy = 0: R square is taken as 1.
  const std::vector<float> flat = {2, 2, 2, 2};
  // Total and residual sums are both 0 here, so R square would otherwise be 0 / 0.
  LineRegression(x, flat, fit);
  EXPECT_FLOAT_EQ(fit.Slope, 0);
  EXPECT_FLOAT_EQ(fit.RSquare, 1);
}

}  // namespace
}  // namespace felk
