/*
 * Takes a curve from initial estimates to a fit and words the failures on the way. For a linear
 * model EstimateLinearModel fills ws.Params and the stripping estimates, which RunFitStep then
 * reads. A failure before the fitters run comes back as a FitRun with Ok false, like a failed fit.
 */
#include "compute/fit_step.h"

#include "engine/curve_stripping.h"
#include "engine/initial_estimate.h"
#include "engine/models.h"
#include "engine/objective.h"

namespace felk::compute {

std::string EstimateLinearModel(FitWorkspace& ws, ParamArray& stripping) {
  // Kept because the estimates may switch ws to the model without lag; the message must name the
  // model asked for.
  const int model = ws.ModelNo;
  EstimateOptions rules;
  rules.AutomaticRules = true;
  const InitialEstimate estimate = EstimateInitialValues(ws, rules);
  if (estimate.TooFewPoints) {
    return std::to_string(estimate.PointsInUse) + " points are too few for the " +
           std::to_string(ModelParamCount(model, ws.RouteCode)) + " parameters of model " +
           std::to_string(model);
  }
  if (estimate.Failed()) return "no initial estimates: the curve stripping found no terms";
  stripping = StrippingEstimatesOf(estimate.BestTerms.Terms);
  return "";
}

FitRun RunFitStep(FitWorkspace& ws, ProgramVariant variant, const ParamArray& stripping,
                  int requested_model, FitStepObserver& observer) {
  // The fitters change ws.Params, and the Simplex fallback restarts from this copy.
  const ParamArray saved = ws.Params;
  // Must precede FirstEvaluation, whose Wss uses these weights.
  SetWeights(ws);
  observer.WeightsSet();
  if (!FirstEvaluation(ws)) {
    FitRun run =
        NotFitted(IsNonlinearModel(ws.ModelNo) ? "the integration fails at the initial estimates"
                                               : "the initial estimates overflow an exponential");
    // NotFitted leaves Termination at its default, ParamsConverged, so the real cause is set here.
    run.Termination =
        IsNonlinearModel(ws.ModelNo) ? FitTermination::IntegrationFailed : FitTermination::Overflow;
    return run;
  }
  ws.IterationCount = 0;
  ws.ConvergentPrecision = kStartingPrecision;
  observer.FitStarted(ws);
  return FitMarquardtThenSimplex(ws, variant, observer.Progress(), saved, stripping,
                                 requested_model);
}

FitRun NotFitted(std::string reason) {
  FitRun run;
  run.Reason = std::move(reason);
  return run;
}

std::string MomentsFailureReason(const MomentsResult& moments) {
  switch (moments.failure) {
    case MomentsFailure::kTooFewPoints: return "fewer than 4 points with the point at time 0";
    case MomentsFailure::kUndefinedLogarithm: return "a concentration of 0 in a regression window";
    case MomentsFailure::kNoTerminalRate: return "no falling terminal phase";
    case MomentsFailure::kNoInitialConcentration:
      return "no initial concentration at the start of the curve";
    case MomentsFailure::kEqualTimes: return "two sampling times are equal";
    case MomentsFailure::kUndefinedArea: return "the areas are not finite";
    // No named failure: falls through to the not-finite reason.
    case MomentsFailure::kNone: break;
  }
  return kNotFiniteReason;
}

}  // namespace felk::compute
