// Pieces the three fitters share: snapshots of an evaluated point, the end-of-fit checks, the
// automatic program's switch to the model without lag, and progress reporting.
#pragma once

#include "engine/fit_options.h"
#include "engine/fit_workspace.h"
#include "engine/normal_equations.h"

namespace felk {

// Params with the evaluation that belongs to them.
struct EvaluatedPoint {
  ParamArray Params{};
  PointArray PredictedConc{};
  PointArray Residuals{};
  float Wss = 0;

  static EvaluatedPoint Of(const FitWorkspace& ws);
  void RestoreTo(FitWorkspace& ws) const;
};

inline FitResult UnsuitableResult(FitTermination why) { return {FitOutcome::Unsuitable, why}; }

FitTermination TerminationOf(SolveStatus status);

// Finished with `why`, unless ws.Params[1..ParamCount] or ws.Wss is not finite.
FitResult FinishedResult(const FitWorkspace& ws, FitTermination why);

// |change(L) / P(L)| <= epsilon for L = 1..ParamCount; a parameter equal to 0 counts as not
// converged.
bool ParamsConverged(const FitWorkspace& ws, const ParamArray& change, float epsilon);

// Model 6 with tlag P4 < 0, or model 8 with tlag P6 < 0.
bool HasNegativeLag(const FitWorkspace& ws);

// Model 6 -> 7 or 8 -> 9 with ParamCount - 1. Model 7 always starts from the stripping
// estimates E: P1 = (|E1| + |E3|) / 2, P2 = E4, P3 = E2. Model 9 keeps P1..P5 when
// keep_two_compartment_params, else P1 = (|E1| + |E3|) / 2, P2 = E4, P3 = (|E1| + |E5|) / 2,
// P4 = E6, P5 = E2. Slots beyond the new ParamCount are zeroed.
void SwitchToModelWithoutLag(FitWorkspace& ws, const ParamArray& e,
                             bool keep_two_compartment_params);

void ReportTitle(const FitOptions& options, FitterKind fitter);
void ReportIteration(const FitOptions& options, FitterKind fitter, const FitWorkspace& ws);
void ReportPrecision(const FitOptions& options, FitterKind fitter, PrecisionChange why,
                     float epsilon);
void ReportModelSwitch(const FitOptions& options, const FitWorkspace& ws);

}  // namespace felk
