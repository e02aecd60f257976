#include "compute/fit_step.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "compute/results_writer.h"
#include "engine/engine_test_util.h"
#include "engine/models.h"
#include "study_files/results_file.h"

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

// The batch fit of the model in ws under weight `weight_code`: the estimates, then the fit step
// with that model asked for; a fit whose estimates fail is returned as failed.
FitRun BatchFit(FitWorkspace& ws, int weight_code) {
  ws.WeightCode = weight_code;
  const int requested_model = ws.ModelNo;  // the estimates may switch to the model without lag
  SilentWatch watch;
  ParamArray stripping{};
  if (std::string why = EstimateLinearModel(ws, stripping); !why.empty()) return NotFitted(why);
  return RunFitStep(ws, ProgramVariant::Batch, stripping, requested_model, watch);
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

// One oral subject of a batch study at three doses, each curve as the study holds it. The
// fitter gives up model 6 for model 7, and the smallest Wss lies where ka runs to infinity:
// there single precision has no standard errors. At the higher doses every fit of model 7 near
// the limit is of that kind; a usable fit of model 6 near it is stored, not a failure.
TEST(FitStep, ABatchFitAtTheAbsorptionLimitIsStoredUsable) {
  const float times[] = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12, 16, 24};
  struct Dose {
    float Dose;
    std::array<float, 12> C;
  };
  const Dose doses[] = {
      {100, {2.51060534f, 3.10778713f, 3.12468815f, 2.43130422f, 2.0123024f, 1.47904098f,
             1.20358741f, 0.929947436f, 0.682074547f, 0.428751826f, 0.235461637f, 0.0899663791f}},
      {300, {7.53181601f, 9.3233614f, 9.37406445f, 7.29391289f, 6.0369072f, 4.43712234f,
             3.61076236f, 2.78984237f, 2.04622364f, 1.28625548f, 0.706384897f, 0.26989913f}},
      {600, {15.063632f, 18.6467228f, 18.7481289f, 14.5878258f, 12.0738144f, 8.87424469f,
             7.22152472f, 5.57968473f, 4.09244728f, 2.57251096f, 1.41276979f, 0.53979826f}},
  };
  for (const Dose& dose : doses) {
    SCOPED_TRACE(dose.Dose);
    FitWorkspace ws = testing::MeasuredCurve(6, kExtravascular, dose.Dose, times, dose.C);
    const FitRun fit = BatchFit(ws, kWeightInverseCSquared);
    ASSERT_TRUE(fit.Ok) << fit.Reason;
    EXPECT_NE(FitResultsRecord(ws, 1, fit.AlgorithmCode).AlgorithmCode, kAlgorithmFailed);
    // Within 1 % of the limit's Wss, 0.2863164 at dose 100 (it scales with nothing: 1/C^2).
    EXPECT_LE(ws.Wss, 1.01f * 0.2863164f);
  }
}

// An oral curve on which both fitters give up, from an estimate with a negative rate: the
// Marquardt fitter at a non-positive diagonal, the Simplex fitter at an exponent overflow. The
// smallest Wss (0.2173839) lies where alpha and beta merge; the finish still stores a fit in the
// model's domain within 1 % of it, not a failure.
TEST(FitStep, AFitBothFittersGiveUpOnIsFinishedFromTheEstimates) {
  const std::vector<float> t = {0.117f, 0.167f, 0.333f, 0.875f, 2, 3.5f, 7, 11, 12, 48};
  const std::vector<float> c = {1.48f,  1.338f, 2.226f, 1.619f,  1.316f,
                                1.141f, 1.146f, 0.8356f, 1.132f, 0.09978f};
  FitWorkspace ws = testing::MeasuredCurve(9, kExtravascular, 100, t, c);
  const FitRun fit = BatchFit(ws, kWeightInverseC);
  ASSERT_TRUE(fit.Ok) << fit.Reason;
  EXPECT_EQ(ws.ModelNo, 9);
  for (int j : {2, 4, 5}) EXPECT_GT(ws.Params[j], 0) << "rate " << j;
  EXPECT_LE(ws.Wss, 1.01f * 0.2173839f);
  EXPECT_NE(FitResultsRecord(ws, 1, fit.AlgorithmCode).AlgorithmCode, kAlgorithmFailed);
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
