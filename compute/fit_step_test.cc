#include "compute/fit_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/models.h"

namespace felk::compute {
namespace {

class SilentWatch : public FitStepObserver {
 public:
  void WeightsSet() override { ++weights_set; }
  FitProgress& Progress() override { return progress_; }
  int weights_set = 0;

 private:
  FitProgress progress_;
};

// An i.v. curve of model 2 at the given times, in a workspace set up for `model`.
FitWorkspace Curve(int model, const std::vector<float>& times) {
  FitWorkspace ws;
  ws.RouteCode = model >= 6 ? 2 : 0;
  ws.Dose = 100;
  ws.PairCount = static_cast<int>(times.size());
  for (int i = 1; i <= ws.PairCount; ++i) {
    const float t = times[static_cast<std::size_t>(i - 1)];
    ws.Times[i] = t;
    ws.Concentrations[i] = 8 * std::exp(-1.1f * t) + 2 * std::exp(-0.15f * t);
  }
  SelectModel(ws, model);
  return ws;
}

TEST(FitStep, AFitCarriesHowItEndedAndAFailureWhy) {
  SilentWatch watch;
  FitWorkspace ws = Curve(2, {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12});
  ParamArray stripping{};
  ASSERT_EQ(EstimateLinearModel(ws, stripping), "");
  const FitRun fit = RunFitStep(ws, ProgramVariant::Batch, stripping, 0, watch);
  EXPECT_TRUE(fit.Ok);
  EXPECT_EQ(fit.Reason, "");
  EXPECT_TRUE(fit.Termination == FitTermination::ParamsConverged ||
              fit.Termination == FitTermination::WssConverged)
      << TerminationName(fit.Termination);
  EXPECT_EQ(watch.weights_set, 1);

  // The estimate's minimum of points, said as the record's failure line says it.
  FitWorkspace few = Curve(8, {0.5f, 1, 2});
  EXPECT_EQ(EstimateLinearModel(few, stripping),
            "3 points are too few for the 6 parameters of model 8");

  // Initial values whose exponentials overflow never reach the fitters.
  FitWorkspace overflow = Curve(1, {0.5f, 1, 2, 4});
  overflow.Params[1] = 10;
  overflow.Params[2] = -10;  // a rising exponential: e^40 at the last time
  const FitRun refused = RunFitStep(overflow, ProgramVariant::Automatic, stripping, 0, watch);
  EXPECT_FALSE(refused.Ok);
  EXPECT_EQ(refused.Termination, FitTermination::Overflow);
  EXPECT_EQ(refused.Reason, "the initial estimates overflow an exponential");
}

TEST(FitStep, MomentsFailuresAreSaidInWords) {
  MomentsResult moments;
  moments.failure = MomentsFailure::kNoTerminalRate;
  EXPECT_EQ(MomentsFailureReason(moments), "no falling terminal phase");
  moments.failure = MomentsFailure::kNone;  // a result that is not finite
  EXPECT_EQ(MomentsFailureReason(moments), kNotFiniteReason);
}

}  // namespace
}  // namespace felk::compute
