// The finish of a fit in the automatic and batch computations: after the program's fitter the
// curve is fitted again in double precision from further starts (lag-time candidates for models
// 6 and 8, two-compartment starts from a one-compartment fit for models 8 and 9) and from the
// fitter's own result, and the smallest Wss stands. Where the separable grid shows no basin
// besides the fitter's that could hold a smaller Wss, only the fitter's result is fitted on
// (with the nested smaller model where the fit lies next to it). Where the fitter switched to the
// model without lag, one grid of the model with lag serves both: only its points outside the
// fitter's basin, the fitter's estimate and the fitter's result (also at lag time 0) are
// explored. It adds no screen text.
#pragma once

#include "engine/fit_workspace.h"

namespace felk {

struct FinishRequest {
  // The model the program was asked to fit (6 or 8 before any switch to the model without lag).
  int RequestedModel = 0;
  // The initial estimate the fitter started from, and its model.
  int EstimateModel = 0;
  ParamArray Estimate{};
};

enum class FinishOutcome {
  Kept,      // the fitter's result stands unchanged
  Improved,  // ws holds a smaller Wss, with fresh matrices for the standard errors (Marquardt)
};

// ws holds a finished fit of models 1-9 (its Params with their evaluation and ws.LastFitter).
// When a start reaches a smaller single-precision Wss, ws takes that result (or, where the
// fitter's result has no finite statistics, a usable one within 1 % of its Wss): Params, ModelNo,
// ParamCount (a model with lag is chosen over the one without whenever one of its fits keeps a
// lag time >= 0), the evaluation, and NormalMatrix and SweepMatrix rebuilt at those parameters,
// with LastFitter Marquardt. Models 10-12 are kept as they are.
FinishOutcome FinishFit(FitWorkspace& ws, const FinishRequest& request);

// The engine's whole fit of one model without the programs' screens: the automatic estimate
// (its model kept), the Marquardt fitter, the Simplex fitter when it gives up, and FinishFit.
// ws holds the curve, ModelNo, ParamCount and WeightCode; false when no fit is found.
bool FitModelToCurve(FitWorkspace& ws);

}  // namespace felk
