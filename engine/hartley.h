// HartleyFit: modified Gauss-Newton. The undamped increment, clamped to the bounds 0..100000, is
// searched along by fitting a parabola through three values of Wss.
#pragma once

#include "engine/fit_options.h"
#include "engine/fit_workspace.h"

namespace felk {

// Takes ws.Params with the PredictedConc, Residuals and Wss that belong to them, and
// ws.ConvergentPrecision. Finished: ws.Params and its evaluation, NormalMatrix and SweepMatrix
// of the last iteration. IterationCount is not reset on entry. Never relaxes the precision;
// ends after 50 iterations.
FitResult HartleyFit(FitWorkspace& ws, const FitOptions& options = {});

}  // namespace felk
