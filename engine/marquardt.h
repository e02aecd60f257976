// MarquardtFit: damped Gauss-Newton on the scaled normal equations, lambda / 10 per iteration
// and x 10 after a failed step, a step-shortening fallback, and a precision relaxed tenfold after
// 20 iterations without convergence.
#pragma once

#include "engine/fit_options.h"
#include "engine/fit_workspace.h"

namespace felk {

// Takes ws.Params with the PredictedConc, Residuals and Wss that belong to them, and
// ws.ConvergentPrecision (the relaxed value stays in it). Finished: ws.Params, Wss,
// PredictedConc, Residuals of the last evaluated point, NormalMatrix and SweepMatrix of the last
// solve. IterationCount is not reset on entry. Unsuitable on OverflowFlag, a non-positive
// diagonal, a singular matrix or failed integration, and when 20 iterations do not converge at a
// precision of 0.1 (batch: 1) or at a precision that is not positive.
FitResult MarquardtFit(FitWorkspace& ws, const FitOptions& options = {});

}  // namespace felk
