/*
 * Holds the small steps that a fit repeats around its own search: copying an evaluated point out
 * of the workspace and back, turning a solver status or a final state into a result, testing
 * convergence, and dropping a negative lag time. The functions keep no state of their own;
 * everything passes through the FitWorkspace and FitOptions they are given. HasNegativeLag only
 * tests, and SwitchToModelWithoutLag then rewrites the model number and parameters in place.
 */
#include "engine/fitter_common.h"

#include <cmath>

#include "engine/model_catalog.h"
#include "engine/model_domain.h"

namespace felk {

EvaluatedPoint EvaluatedPoint::Of(const FitWorkspace& ws) {
  return {ws.Params, ws.PredictedConc, ws.Residuals, ws.Wss};
}

// Puts back all four members together, so Wss and the residuals match Params without a new
// evaluation. ModelNo and ParamCount are not in the snapshot.
void EvaluatedPoint::RestoreTo(FitWorkspace& ws) const {
  ws.Params = Params;
  ws.PredictedConc = PredictedConc;
  ws.Residuals = Residuals;
  ws.Wss = Wss;
}

FitTermination TerminationOf(SolveStatus status) {
  switch (status) {
    case SolveStatus::NonPositiveDiagonal:
      return FitTermination::NonPositiveDiagonal;
    case SolveStatus::SingularMatrix:
      return FitTermination::SingularMatrix;
    // Every other status lands here, Ok included, so call this only after a failed solve.
    default:
      return FitTermination::IntegrationFailed;
  }
}

FitResult FinishedResult(const FitWorkspace& ws, FitTermination why) {
  bool finite = std::isfinite(ws.Wss);
  for (int j = 1; j <= ws.ParamCount; ++j) finite = finite && std::isfinite(ws.Params[j]);
  if (!finite) return UnsuitableResult(FitTermination::NotFinite);
  return {FitOutcome::Finished, why};
}

bool ParamsConverged(const FitWorkspace& ws, const ParamArray& change, float epsilon) {
  for (int l = 1; l <= ws.ParamCount; ++l) {
    const float p = ws.Params[l];
    // The zero test comes first to avoid dividing by 0, and the negated comparison makes a NaN
    // ratio count as not converged. A change of 0.002 on P = 4 gives 0.0005 and passes at epsilon
    // 0.001.
    if (p == 0 || !(std::fabs(change[l] / p) <= epsilon)) return false;
  }
  return true;
}

bool HasNegativeLag(const FitWorkspace& ws) {
  const int lag = LagIndex(ws.ModelNo);
  return lag != 0 && ws.Params[lag] < 0;
}

void SwitchToModelWithoutLag(FitWorkspace& ws, const ParamArray& e,
                             bool keep_two_compartment_params) {
  ParamArray& p = ws.Params;
  // With E = (-20, 1.5, 22, 0.2), model 7 gets P = (21, 0.2, 1.5).
  const float first_coefficient = (std::fabs(e[1]) + std::fabs(e[3])) * 0.5f;
  if (CompartmentsOf(ws.ModelNo) == 1) {
    p[1] = first_coefficient;
    p[2] = e[4];
    p[3] = e[2];
  } else if (!keep_two_compartment_params) {
    p[1] = first_coefficient;
    p[2] = e[4];
    p[3] = (std::fabs(e[1]) + std::fabs(e[5])) * 0.5f;
    p[4] = e[6];
    p[5] = e[2];
  }
  // Must follow the CompartmentsOf test, which needs the old model number. The lowered ParamCount
  // makes the loop clear the old lag slot: from model 8 it drops from 6 to 5 and P6 becomes 0. Wss
  // and the predictions still belong to the old parameters until the caller evaluates again.
  ws.ModelNo = WithoutLagOf(ws.ModelNo);
  ws.ParamCount -= 1;
  for (int j = ws.ParamCount + 1; j <= kMaxParams; ++j) p[j] = 0;
}

void ReportTitle(const FitOptions& options, FitterKind fitter) {
  // Progress is optional; a null pointer means no reporting.
  if (options.Progress) options.Progress->OnTitle(fitter);
}

void ReportIteration(const FitOptions& options, FitterKind fitter, const FitWorkspace& ws) {
  if (options.Progress) options.Progress->OnIteration(fitter, ws.IterationCount, ws.Wss);
}

void ReportPrecision(const FitOptions& options, FitterKind fitter, PrecisionChange why,
                     float epsilon) {
  if (options.Progress) options.Progress->OnPrecision(fitter, why, epsilon);
}

void ReportModelSwitch(const FitOptions& options, const FitWorkspace& ws) {
  if (options.Progress) options.Progress->OnModelSwitch(ws);
}

const char* TerminationName(FitTermination termination) {
  switch (termination) {
    case FitTermination::ParamsConverged:
      return "parameters converged";
    case FitTermination::WssConverged:
      return "Wss converged";
    case FitTermination::SpreadConverged:
      return "simplex spread converged";
    case FitTermination::IterationLimit:
      return "iteration limit";
    case FitTermination::WssLimit:
      return "Wss limit";
    case FitTermination::ExactFit:
      return "exact fit";
    case FitTermination::NoImprovement:
      return "no improvement";
    case FitTermination::Overflow:
      return "exponent overflow";
    case FitTermination::NonPositiveDiagonal:
      return "non-positive diagonal";
    case FitTermination::SingularMatrix:
      return "singular matrix";
    case FitTermination::NoConvergence:
      return "no convergence";
    case FitTermination::IntegrationFailed:
      return "integration failed";
    case FitTermination::NotFinite:
      return "not finite";
  }
  // Reached only by a value that no case names.
  return "";
}

}  // namespace felk
