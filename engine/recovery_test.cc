// Every fitter with every weight recovers known parameters from a curve computed with them,
// started near the truth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_test_util.h"
#include "engine/fitters.h"

namespace felk {
namespace {

using testing::CurveSetup;

struct RecoveryCase {
  CurveSetup truth;
  std::vector<float> start;
};

const std::vector<float> kTimes = {0.25, 0.5, 1, 1.5, 2, 3, 4, 6, 8, 12, 16, 24};
// Michaelis-Menten curves end before they fall to the integration's absolute accuracy, which
// weight 1/C^2 would magnify.
const std::vector<float> kMmTimes = {0.25, 0.5, 1, 1.5, 2, 3, 4, 5, 6, 8};

const RecoveryCase kCases[] = {
    {{1, 0, {10, 0.3f}, kTimes}, {9, 0.33f}},
    {{2, 0, {10, 1.2f, 5, 0.1f}, kTimes}, {11, 1.0f, 4.5f, 0.11f}},
    {{3, 0, {20, 4, 10, 0.8f, 5, 0.1f}, kTimes}, {19, 4.2f, 10.5f, 0.76f, 4.9f, 0.102f}},
    {{4, 1, {10, 0.3f}, kTimes, 0, 2}, {9, 0.33f}},
    {{5, 1, {10, 1.2f, 5, 0.1f}, kTimes, 0, 2}, {11, 1.1f, 4.6f, 0.105f}},
    {{6, 2, {20, 0.15f, 1.5f, 0.2f}, kTimes}, {19, 0.16f, 1.4f, 0.19f}},
    {{7, 2, {20, 0.15f, 1.5f}, kTimes}, {19, 0.16f, 1.4f}},
    {{8, 2, {10, 0.8f, 5, 0.1f, 3, 0.2f}, kTimes}, {10.5f, 0.78f, 4.8f, 0.102f, 3.1f, 0.19f}},
    {{9, 2, {10, 0.8f, 5, 0.1f, 3}, kTimes}, {10.5f, 0.78f, 4.8f, 0.102f, 3.1f}},
    {{10, 0, {2, 3, 10}, kMmTimes, 150}, {1.9f, 3.2f, 10.3f}},
    // The infusion ends inside an interval.
    {{11, 1, {2, 3, 10}, kMmTimes, 150, 2.5f}, {1.9f, 3.2f, 10.3f}},
    {{12, 2, {2, 3, 10, 1.2f}, kMmTimes, 150}, {1.9f, 3.2f, 10.3f, 1.15f}},
};

using Fitter = FitResult (*)(FitWorkspace&, const FitOptions&);

struct FitterCase {
  const char* name;
  Fitter fit;
  float precision;
  // Largest relative error of a recovered parameter. The Simplex fitter stops at its iteration
  // limit, the Hartley fitter as soon as Wss <= 1E-06; both leave poorly determined parameters
  // (Km, the six of model 3) farther from the truth than the Marquardt fitter does.
  double tolerance;
};

const FitterCase kFitters[] = {
    {"Simplex", SimplexFit, 1E-06f, 0.01},
    {"Marquardt", MarquardtFit, 1E-06f, 2e-3},
    {"Hartley", HartleyFit, 1E-06f, 0.01},
};

TEST(RecoveryTest, EveryModelFitterAndWeight) {
  for (const RecoveryCase& c : kCases) {
    for (const FitterCase& fitter : kFitters) {
      for (int weight = 0; weight <= 2; ++weight) {
        const std::string what = std::string(fitter.name) + " model " +
                                 std::to_string(c.truth.ModelNo) + " weight " +
                                 std::to_string(weight);
        FitWorkspace ws = testing::MakeCurve(c.truth);
        ws.WeightCode = weight;
        SetWeights(ws);
        for (int j = 1; j <= ws.ParamCount; ++j) ws.Params[j] = c.start[j - 1];
        ASSERT_TRUE(EvaluateFit(ws)) << what;
        ws.ConvergentPrecision = fitter.precision;
        ws.IterationCount = 0;
        const FitResult result = fitter.fit(ws, {});
        ASSERT_TRUE(result.Finished()) << what << ": " << TerminationName(result.Termination);
        ASSERT_EQ(FitStatistics(ws), FitOutcome::Finished) << what;
        for (int j = 1; j <= ws.ParamCount; ++j) {
          EXPECT_LT(testing::RelativeDifference(ws.Params[j], c.truth.Params[j - 1]),
                    fitter.tolerance)
              << what << " P" << j << " = " << ws.Params[j] << " ("
              << TerminationName(result.Termination) << ")";
        }
      }
    }
  }
}

}  // namespace
}  // namespace felk
