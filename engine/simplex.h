// SimplexFit: derivative-free simplex search (Nelder-Mead kind, contraction 0.75, expansion
// 1.2, initial perturbation 0.5) on ws.Wss. Gives no standard errors.
#pragma once

#include "engine/fit_options.h"
#include "engine/fit_workspace.h"

namespace felk {

// Takes ws.Params (initial estimates) and ws.ConvergentPrecision; sets IterationCount = 0 and
// clears OverflowFlag on entry. Finished: ws.Params is the best vertex, with its PredictedConc,
// Residuals and Wss. Unsuitable when an evaluation meets OverflowFlag or a failed integration,
// or the best vertex is not finite.
FitResult SimplexFit(FitWorkspace& ws, const FitOptions& options = {});

}  // namespace felk
