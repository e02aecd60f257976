#include "engine/marquardt.h"

#include <cmath>

#include "engine/fitter_common.h"
#include "engine/models.h"
#include "engine/normal_equations.h"
#include "engine/objective.h"

namespace felk {
namespace {

constexpr float kLambdaFloor = 2E-07f;   // lambda falls by 10 while above this
constexpr float kLambdaCeiling = 20.0f;  // re-solves while lambda is below this
constexpr float kShortening = 0.25f;     // step fraction of the fallback
constexpr float kShortestFraction = 1E-16f;
constexpr float kRelaxationLimit = 0.1f;
constexpr float kRelaxationRounding = 1E-06f;

class Marquardt {
 public:
  Marquardt(FitWorkspace& ws, const FitOptions& options) : ws_(ws), options_(options) {}

  FitResult Run();

 private:
  enum class Next { Iterate, Relax, Converged, Fail };

  // One iteration from P0: solve, re-solve with more damping, shorten, accept.
  Next Iteration();
  // Params = p0 + fraction x delta, evaluated.
  bool TryStep(float fraction);
  // The convergence tests after the first solve; sets stop_ to the test that held.
  bool Converged(float ss0);
  bool CanRelax() const;

  FitWorkspace& ws_;
  const FitOptions& options_;
  float lambda_ = 1;
  ParamArray p0_{};
  ParamArray delta_{};
  FitTermination stop_ = FitTermination::ParamsConverged;
  FitTermination failure_ = FitTermination::Overflow;
  // The exponentials of the last evaluation, which the next iteration's Jacobian takes up.
  CurveExponentials curve_;
};

bool Marquardt::TryStep(float fraction) {
  for (int l = 1; l <= ws_.ParamCount; ++l) ws_.Params[l] = p0_[l] + fraction * delta_[l];
  if (EvaluateFit(ws_, &curve_)) return true;
  failure_ = ws_.OverflowFlag ? FitTermination::Overflow : FitTermination::IntegrationFailed;
  return false;
}

bool Marquardt::Converged(float ss0) {
  const float epsilon = ws_.ConvergentPrecision;
  stop_ = FitTermination::ParamsConverged;
  if (ParamsConverged(ws_, delta_, epsilon)) return true;
  stop_ = FitTermination::WssConverged;
  // Relative only: under 1/C^2 a whole Wss may be far below epsilon. A sum of 0 cannot fall.
  if (ss0 == 0 || ws_.Wss == 0) return true;
  return std::fabs(ss0 - ws_.Wss) / ss0 < epsilon;
}

bool Marquardt::CanRelax() const {
  const float epsilon = ws_.ConvergentPrecision;
  // 0.0001 x 10 x 10 x 10 lands a rounding below 0.1 in single precision: within that
  // rounding epsilon counts as 0.1, so a typed 0.0001 relaxes three times, and once more in the
  // batch program.
  const bool at_limit = std::fabs(epsilon - kRelaxationLimit) <= kRelaxationRounding;
  // A precision of 0 or below never grows to the limit: the fit would relax for ever.
  if (!(epsilon > 0)) return false;
  if (options_.RelaxWhileAtMostTenth) return epsilon < kRelaxationLimit || at_limit;
  return epsilon < kRelaxationLimit && !at_limit;
}

Marquardt::Next Marquardt::Iteration() {
  ++ws_.IterationCount;
  const EvaluatedPoint start = EvaluatedPoint::Of(ws_);
  const float ss0 = start.Wss;
  p0_ = start.Params;
  if (const SolveStatus s = BuildNormalMatrix(ws_, &curve_); s != SolveStatus::Ok) {
    failure_ = TerminationOf(s);
    return Next::Fail;
  }
  // The first iteration thus uses lambda = 0.1.
  if (lambda_ - kLambdaFloor > 0) lambda_ /= 10;
  const float lambda_at_start = lambda_;
  for (;;) {
    if (const SolveStatus s = SolveIncrement(ws_, 1 + lambda_, ss0, delta_); s != SolveStatus::Ok) {
      failure_ = TerminationOf(s);
      return Next::Fail;
    }
    if (!TryStep(1)) return Next::Fail;
    // Only for the first solve of the iteration. A step that raised Wss never ends the fit at
    // the worse point: the fit ends at P0 with its own evaluation.
    if (!(lambda_ > lambda_at_start) && Converged(ss0)) {
      if (ws_.Wss > ss0) start.RestoreTo(ws_);
      return Next::Converged;
    }
    if (ws_.Wss <= ss0) break;
    // Re-solve with more damping.
    if (lambda_ - kLambdaCeiling < 0) {
      lambda_ *= 10;
      continue;
    }
    // Shorten the last step: 1/4, 1/16, ... of delta.
    bool improved = false;
    for (float gamma = kShortening; gamma >= kShortestFraction; gamma *= kShortening) {
      if (!TryStep(gamma)) return Next::Fail;
      if (!(ws_.Wss >= ss0)) {
        improved = true;
        break;
      }
    }
    if (!improved) return Next::Relax;
    break;
  }
  // Accept.
  ReportIteration(options_, FitterKind::Marquardt, ws_);
  return ws_.IterationCount >= options_.MarquardtIterationLimit ? Next::Relax : Next::Iterate;
}

FitResult Marquardt::Run() {
  ws_.LastFitter = FitterKind::Marquardt;
  ReportTitle(options_, FitterKind::Marquardt);
  FitResult result;
  lambda_ = 1;
  for (;;) {
    const Next next = Iteration();
    if (next == Next::Iterate) continue;
    if (next == Next::Fail) return UnsuitableResult(failure_);
    if (next == Next::Relax) {
      // Relax the precision tenfold and start again.
      if (!CanRelax()) return UnsuitableResult(FitTermination::NoConvergence);
      ws_.ConvergentPrecision *= 10;
      ws_.IterationCount = 0;
      ReportPrecision(options_, FitterKind::Marquardt, PrecisionChange::Relaxed,
                      ws_.ConvergentPrecision);
      lambda_ = 1;
      continue;
    }
    // Converged.
    if (!options_.SwitchToModelWithoutLag || !HasNegativeLag(ws_)) break;
    // The automatic program fits the model without lag when the lag time came out negative.
    SwitchToModelWithoutLag(ws_, options_.StrippingEstimates, true);
    result.SwitchedModel = true;
    ReportModelSwitch(options_, ws_);
    ExponentGuard(ws_);
    if (ws_.OverflowFlag) {
      result.Outcome = FitOutcome::Unsuitable;
      result.Termination = FitTermination::Overflow;
      return result;
    }
    WeightedSumOfSquares(ws_);
    ws_.IterationCount = 0;
    ReportTitle(options_, FitterKind::Marquardt);
    lambda_ = 1;
  }
  const FitResult finished = FinishedResult(ws_, stop_);
  result.Outcome = finished.Outcome;
  result.Termination = finished.Termination;
  return result;
}

}  // namespace

FitResult MarquardtFit(FitWorkspace& ws, const FitOptions& options) {
  return Marquardt(ws, options).Run();
}

}  // namespace felk
