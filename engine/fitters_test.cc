// Behaviour of the three fitters that the recovery table does not show: start rules, stopping
// rules, the program variants and the failure paths.
#include "engine/fitters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/engine_test_util.h"
#include "engine/fitter_common.h"
#include "engine/normal_equations.h"

namespace felk {
namespace {

using testing::CurveSetup;
using testing::MakeCurve;

// Records what a fitter reports.
struct RecordingProgress : FitProgress {
  std::vector<FitterKind> titles;
  std::vector<int> iterations;
  std::vector<float> precisions;
  std::vector<PrecisionChange> changes;
  int switches = 0;

  void OnTitle(FitterKind fitter) override { titles.push_back(fitter); }
  void OnIteration(FitterKind, int count, float) override { iterations.push_back(count); }
  void OnPrecision(FitterKind, PrecisionChange why, float epsilon) override {
    changes.push_back(why);
    precisions.push_back(epsilon);
  }
  void OnModelSwitch(const FitWorkspace&) override { ++switches; }
};

const CurveSetup kOneCompartment = {1, 0, {10, 0.3f}, {0.5, 1, 2, 3, 4, 6, 8}};

// Observations off the curve, so that the least-squares solution has Wss > 0.
FitWorkspace NoisyOneCompartment() {
  FitWorkspace ws = MakeCurve(kOneCompartment);
  const float noise[] = {0.2f, -0.1f, 0.15f, -0.2f, 0.05f, 0.1f, -0.05f};
  for (int i = 1; i <= ws.PairCount; ++i) ws.Concentrations[i] += noise[i - 1];
  SetWeights(ws);
  EvaluateFit(ws);
  return ws;
}

TEST(SimplexTest, ZeroEstimateStartsAtHalf) {
  FitWorkspace ws = MakeCurve(kOneCompartment);
  ws.Params[2] = 0;  // a simplex of 1.5 x 0 would never leave k = 0
  EvaluateFit(ws);
  ws.ConvergentPrecision = 1E-06f;
  const FitResult result = SimplexFit(ws);
  ASSERT_TRUE(result.Finished());
  EXPECT_NEAR(ws.Params[2], 0.3, 0.01);
}

TEST(SimplexTest, PerfectStartRunsToTheIterationLimit) {
  FitWorkspace ws = MakeCurve(kOneCompartment);
  RecordingProgress progress;
  const FitResult result = SimplexFit(ws, {.Progress = &progress});
  ASSERT_TRUE(result.Finished());
  EXPECT_EQ(result.Termination, FitTermination::IterationLimit);
  EXPECT_EQ(ws.IterationCount, 301);
  EXPECT_EQ(ws.Wss, 0);
  EXPECT_EQ(ws.Params[1], 10);
  EXPECT_EQ(ws.Params[2], 0.3f);
  EXPECT_EQ(progress.titles, std::vector<FitterKind>{FitterKind::Simplex});
  EXPECT_EQ(progress.changes, std::vector<PrecisionChange>{PrecisionChange::Start});
}

TEST(SimplexTest, EqualValuesStopAtOnce) {
  // So late that every vertex predicts 0: all values equal and positive.
  FitWorkspace ws = testing::MakeWorkspace({1, 0, {10, 0.3f}, {1000, 2000}});
  ws.Concentrations = {0, 1, 1};
  SetWeights(ws);
  EvaluateFit(ws);
  const FitResult result = SimplexFit(ws);
  EXPECT_EQ(result.Termination, FitTermination::SpreadConverged);
  EXPECT_EQ(ws.IterationCount, 1);
}

TEST(SimplexTest, FinishLeavesTheEvaluationOfTheBestVertex) {
  FitWorkspace ws = NoisyOneCompartment();
  ws.Params = {0, 8, 0.4f};
  EvaluateFit(ws);
  ASSERT_TRUE(SimplexFit(ws).Finished());
  FitWorkspace check = ws;
  WeightedSumOfSquares(check);
  EXPECT_EQ(ws.Wss, check.Wss);
  EXPECT_EQ(ws.PredictedConc, check.PredictedConc);
  EXPECT_EQ(ws.LastFitter, FitterKind::Simplex);
}

TEST(SimplexTest, OverflowIsUnsuitable) {
  FitWorkspace ws = testing::MakeWorkspace({1, 0, {10, -1}, {1, 31}});
  ws.Concentrations = {0, 1, 1};
  SetWeights(ws);
  ws.OverflowFlag = true;  // cleared on entry, then set by the first vertex
  const FitResult result = SimplexFit(ws);
  EXPECT_EQ(result.Outcome, FitOutcome::Unsuitable);
  EXPECT_EQ(result.Termination, FitTermination::Overflow);
}

TEST(SimplexTest, FailedIntegrationOrInfiniteSumIsUnsuitable) {
  // Km V + X falls through 0 for the first vertex: the integration gives up.
  FitWorkspace mm = testing::MakeWorkspace({10, 0, {2, -5, 10}, {1, 2, 4}, 100});
  mm.Concentrations = {0, 9, 8, 5};
  SetWeights(mm);
  const FitResult failed = SimplexFit(mm);
  EXPECT_EQ(failed.Outcome, FitOutcome::Unsuitable);
  EXPECT_EQ(failed.Termination, FitTermination::IntegrationFailed);
  // Squares beyond the float range: Wss is infinite at every vertex.
  FitWorkspace huge = testing::MakeWorkspace({1, 0, {1E+25f, 0.3f}, {1, 2, 3}});
  huge.Concentrations = {0, 3, 2, 1};
  SetWeights(huge);
  EvaluateFit(huge);
  const FitResult infinite = SimplexFit(huge);
  EXPECT_EQ(infinite.Outcome, FitOutcome::Unsuitable);
  EXPECT_EQ(infinite.Termination, FitTermination::NotFinite);
}

TEST(SimplexTest, AutomaticVariantReloadsAndRaisesThePrecision) {
  FitWorkspace ws = MakeCurve(kOneCompartment);
  FitOptions options;
  options.ReloadSavedEstimates = true;
  options.SavedEstimates = ws.Params;
  options.ResetPrecisionOnEntry = true;
  options.RaisePrecisionAt100And200 = true;
  RecordingProgress progress;
  options.Progress = &progress;
  ws.Params = {0, 3, 3};  // replaced by the saved estimates
  ws.ConvergentPrecision = 0.5f;
  ASSERT_TRUE(SimplexFit(ws, options).Finished());
  EXPECT_EQ(ws.Params[1], 10);
  EXPECT_EQ(ws.Wss, 0);
  const std::vector<PrecisionChange> changes = {PrecisionChange::Start, PrecisionChange::Raised,
                                                PrecisionChange::Raised};
  EXPECT_EQ(progress.changes, changes);
  ASSERT_EQ(progress.precisions.size(), 3u);
  EXPECT_FLOAT_EQ(progress.precisions[0], 0.001f);
  EXPECT_FLOAT_EQ(progress.precisions[1], 0.01f);
  EXPECT_FLOAT_EQ(progress.precisions[2], 0.1f);
}

TEST(SimplexTest, NegativeLagSwitchesToTheModelWithoutLag) {
  FitWorkspace ws = MakeCurve({6, 2, {20, 0.2f, 1.5f, -0.5f}, {0.5, 1, 2, 3, 4, 6, 8, 12}});
  FitOptions options;
  options.SwitchToModelWithoutLag = true;
  options.StrippingEstimates = {0, -20, 1.5f, 22, 0.2f};
  RecordingProgress progress;
  options.Progress = &progress;
  const FitResult result = SimplexFit(ws, options);
  ASSERT_TRUE(result.Finished());
  EXPECT_TRUE(result.SwitchedModel);
  EXPECT_EQ(progress.switches, 1);
  EXPECT_EQ(ws.ModelNo, 7);
  EXPECT_EQ(ws.ParamCount, 3);
  EXPECT_EQ(ws.Params[4], 0);
  EXPECT_LE(ws.IterationCount, 301);
  // Without the option the lag time stays negative.
  FitWorkspace plain = MakeCurve({6, 2, {20, 0.2f, 1.5f, -0.5f}, {0.5, 1, 2, 3, 4, 6, 8, 12}});
  ASSERT_TRUE(SimplexFit(plain).Finished());
  EXPECT_EQ(plain.ModelNo, 6);
}

TEST(MarquardtTest, LeastSquaresStartReturnsAtTheFirstIteration) {
  FitWorkspace ws = NoisyOneCompartment();
  ASSERT_TRUE(MarquardtFit(ws).Finished());
  ws.IterationCount = 0;
  const FitResult result = MarquardtFit(ws);
  ASSERT_TRUE(result.Finished());
  EXPECT_EQ(result.Termination, FitTermination::ParamsConverged);
  EXPECT_EQ(ws.IterationCount, 1);
  EXPECT_EQ(ws.LastFitter, FitterKind::Marquardt);
}

// A zigzag that no model-6 curve follows: from this start the fit never converges.
FitWorkspace ZigzagCurve() {
  FitWorkspace ws =
      testing::MakeWorkspace({6, 2, {2.025f, 0.5843f, 2.897f, 0.918f}, {0.5, 1, 2, 3, 4, 6}});
  ws.Concentrations = {0, 1.18f, 4.27f, 1.26f, 5.38f, 1.32f, 7.81f};
  SetWeights(ws);
  EvaluateFit(ws);
  return ws;
}

TEST(MarquardtTest, RelaxationsOfThePrecision) {
  struct Case {
    bool batch;
    std::vector<float> relaxed;
  };
  const Case cases[] = {
      {false, {0.001f, 0.01f, 0.1f}},
      {true, {0.001f, 0.01f, 0.1f, 1.0f}},  // the batch program relaxes while epsilon <= 0.1
  };
  for (const Case& c : cases) {
    FitWorkspace ws = ZigzagCurve();
    ws.ConvergentPrecision = 0.0001f;
    RecordingProgress progress;
    FitOptions options;
    options.Progress = &progress;
    options.RelaxWhileAtMostTenth = c.batch;
    const FitResult result = MarquardtFit(ws, options);
    EXPECT_EQ(result.Outcome, FitOutcome::Unsuitable);
    EXPECT_EQ(result.Termination, FitTermination::NoConvergence);
    ASSERT_EQ(progress.precisions.size(), c.relaxed.size()) << "batch " << c.batch;
    for (std::size_t k = 0; k < c.relaxed.size(); ++k) {
      EXPECT_FLOAT_EQ(progress.precisions[k], c.relaxed[k]);
      EXPECT_EQ(progress.changes[k], PrecisionChange::Relaxed);
    }
    EXPECT_FLOAT_EQ(ws.ConvergentPrecision, c.relaxed.back());
  }
}

TEST(MarquardtTest, PrecisionThatCannotGrowEndsTheFit) {
  for (float precision : {0.0f, -0.001f}) {
    FitWorkspace ws = ZigzagCurve();
    ws.ConvergentPrecision = precision;
    const FitResult result = MarquardtFit(ws);
    EXPECT_EQ(result.Termination, FitTermination::NoConvergence) << precision;
  }
}

// Points before the lag time sit on the clipped curve; the time-0 point (C = 0) weighs 1 under
// every weight. The fit must still run to the curve's parameters.
TEST(MarquardtTest, ModelSixFromAStartWithPointsBeforeTheLag) {
  const std::vector<float> times = {0, 0.25f, 0.5f, 0.75f, 1, 1.5f, 2, 3, 4, 6, 8, 12};
  FitWorkspace truth = MakeCurve({6, 2, {12, 0.25f, 2.0f, 0.6f}, times});
  for (int weight = 0; weight <= 2; ++weight) {
    SCOPED_TRACE("weight " + std::to_string(weight));
    FitWorkspace ws = truth;
    ws.WeightCode = weight;
    SetWeights(ws);
    ws.Params = {0, 9, 0.35f, 1.2f, 0.3f};  // lag 0.3: the points at 0 and 0.25 are before it
    ASSERT_TRUE(EvaluateFit(ws));
    const float start_wss = ws.Wss;
    ASSERT_TRUE(MarquardtFit(ws).Finished());
    EXPECT_LT(ws.Wss, 1e-6f * start_wss);
    EXPECT_NEAR(ws.Params[4], 0.6f, 0.01f);
    EXPECT_NEAR(ws.Params[3], 2.0f, 0.05f);
  }
}

// Under small concentrations every Wss is far below the precision; only a relative test lets
// the fit run on to the optimum.
TEST(MarquardtTest, SmallSumsRunToTheOptimum) {
  FitWorkspace ws = MakeCurve({2, 0, {0.08f, 1.5f, 0.02f, 0.12f},
                               {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12}});
  const float scatter[] = {0.05f, -0.04f, 0.03f, -0.06f, 0.02f, 0.04f, -0.03f, 0.05f, -0.02f, 0.03f};
  for (int i = 1; i <= ws.PairCount; ++i) ws.Concentrations[i] *= 1 + scatter[i - 1];
  SetWeights(ws);
  ASSERT_TRUE(EvaluateFit(ws));
  FitWorkspace optimum = ws;
  optimum.ConvergentPrecision = 1E-6f;
  ASSERT_TRUE(MarquardtFit(optimum).Finished());

  ws.Params = {0, 0.05f, 2.5f, 0.03f, 0.09f};
  ASSERT_TRUE(EvaluateFit(ws));
  ASSERT_LT(ws.Wss, 0.001f);  // the whole sum is below the programs' precision
  ASSERT_TRUE(MarquardtFit(ws).Finished());
  EXPECT_LT(testing::RelativeDifference(ws.Wss, optimum.Wss), 0.01);
}

// A step that raised Wss may meet a convergence test; the fit then ends at the start of that
// iteration with the start's own evaluation.
TEST(MarquardtTest, StepThatRaisedWssEndsAtTheIterationStart) {
  FitWorkspace ws = NoisyOneCompartment();
  ws.Params = {0, 20, 3};
  ASSERT_TRUE(EvaluateFit(ws));
  const EvaluatedPoint start = EvaluatedPoint::Of(ws);
  {
    // The first step from this start overshoots.
    FitWorkspace probe = ws;
    ParamArray delta{};
    ASSERT_EQ(BuildNormalMatrix(probe), SolveStatus::Ok);
    ASSERT_EQ(SolveIncrement(probe, 1.1f, probe.Wss, delta), SolveStatus::Ok);
    for (int j = 1; j <= 2; ++j) probe.Params[j] += delta[j];
    ASSERT_TRUE(EvaluateFit(probe));
    ASSERT_GT(probe.Wss, start.Wss);
  }
  ws.ConvergentPrecision = 100;  // the first step passes the convergence tests
  ASSERT_TRUE(MarquardtFit(ws).Finished());
  EXPECT_EQ(ws.IterationCount, 1);
  EXPECT_EQ(ws.Wss, start.Wss);
  for (int j = 1; j <= 2; ++j) EXPECT_EQ(ws.Params[j], start.Params[j]);
  for (int i = 1; i <= ws.PairCount; ++i) {
    EXPECT_EQ(ws.PredictedConc[i], start.PredictedConc[i]);
    EXPECT_EQ(ws.Residuals[i], start.Residuals[i]);
  }
}

TEST(MarquardtTest, IterationLineCountsFromOne) {
  FitWorkspace ws = NoisyOneCompartment();
  ws.Params = {0, 5, 0.8f};
  EvaluateFit(ws);
  RecordingProgress progress;
  ASSERT_TRUE(MarquardtFit(ws, {.Progress = &progress}).Finished());
  ASSERT_FALSE(progress.iterations.empty());
  for (std::size_t k = 0; k < progress.iterations.size(); ++k)
    EXPECT_EQ(progress.iterations[k], static_cast<int>(k) + 1);
  EXPECT_EQ(progress.titles, std::vector<FitterKind>{FitterKind::Marquardt});
}

TEST(MarquardtTest, NonPositiveDiagonalIsUnsuitable) {
  FitWorkspace ws = NoisyOneCompartment();
  ws.Params = {0, 0, 0.3f};  // A = 0 leaves the rate without influence
  EvaluateFit(ws);
  const FitResult result = MarquardtFit(ws);
  EXPECT_EQ(result.Outcome, FitOutcome::Unsuitable);
  EXPECT_EQ(result.Termination, FitTermination::NonPositiveDiagonal);
}

TEST(MarquardtTest, NegativeLagSwitchesToModel9KeepingItsParameters) {
  FitWorkspace ws =
      MakeCurve({8, 2, {10, 1, 5, 0.1f, 3, -0.3f}, {0.25, 0.5, 1, 2, 3, 4, 6, 8, 12, 24}});
  FitOptions options;
  options.SwitchToModelWithoutLag = true;
  RecordingProgress progress;
  options.Progress = &progress;
  ws.Params[6] = -0.25f;
  EvaluateFit(ws);
  const FitResult result = MarquardtFit(ws, options);
  ASSERT_TRUE(result.Finished());
  EXPECT_TRUE(result.SwitchedModel);
  EXPECT_EQ(ws.ModelNo, 9);
  EXPECT_EQ(ws.ParamCount, 5);
  EXPECT_EQ(ws.Params[6], 0);
  const std::vector<FitterKind> titles = {FitterKind::Marquardt, FitterKind::Marquardt};
  EXPECT_EQ(progress.titles, titles);  // the fit starts again at its title
}

TEST(HartleyTest, ExactFitStopsAtTheFirstTrial) {
  FitWorkspace ws = MakeCurve(kOneCompartment);
  ws.IterationCount = 7;  // not reset on entry
  const FitResult result = HartleyFit(ws);
  ASSERT_TRUE(result.Finished());
  EXPECT_EQ(result.Termination, FitTermination::ExactFit);
  EXPECT_EQ(ws.IterationCount, 8);
  EXPECT_LE(ws.Wss, 1E-06f);
  EXPECT_EQ(ws.LastFitter, FitterKind::Hartley);
}

TEST(HartleyTest, LeastSquaresStartEndsWithItsParameters) {
  FitWorkspace ws = NoisyOneCompartment();
  ASSERT_TRUE(MarquardtFit(ws).Finished());
  const ParamArray solution = ws.Params;
  ws.IterationCount = 0;
  ASSERT_TRUE(HartleyFit(ws).Finished());
  EXPECT_NEAR(ws.Params[1], solution[1], 1e-3 * solution[1]);
  EXPECT_NEAR(ws.Params[2], solution[2], 1e-3 * solution[2]);
  FitWorkspace check = ws;
  WeightedSumOfSquares(check);
  EXPECT_EQ(ws.Wss, check.Wss);  // the taken point's evaluation
}

TEST(HartleyTest, BoundsKeepParametersPositive) {
  // Observations that pull the rate constant towards 0 and beyond.
  FitWorkspace ws = testing::MakeWorkspace({1, 0, {5, 0.05f}, {1, 2, 4, 8}});
  ws.Concentrations = {0, 5, 5.2f, 5.5f, 6};
  SetWeights(ws);
  EvaluateFit(ws);
  ASSERT_TRUE(HartleyFit(ws).Finished());
  EXPECT_GT(ws.Params[2], 0);
  EXPECT_LT(ws.Params[1], 100000);
}

}  // namespace
}  // namespace felk
