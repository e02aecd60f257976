// The weighted least-squares objective that all three fitters minimise, and the evaluation step
// they share. After every evaluation ws.PredictedConc, ws.Residuals and ws.Wss belong to
// ws.Params.
#pragma once

#include "engine/fit_statistics.h"
#include "engine/fit_workspace.h"
#include "engine/line_regression.h"
#include "engine/models.h"

namespace felk {

// Short label of a weight: "1", "1/C" or "1/C^2" for WeightCode 0, 1, 2.
const char* WeightLabelOf(int weight_code);

// Weight of one observed concentration. A concentration of 0 gets weight 1 under every code,
// so that no weight is ever infinite.
float WeightOf(int weight_code, float concentration);

// Sets ws.Weights[1..PairCount] from ws.Concentrations and ws.WeightCode, and ws.WeightLabel.
void SetWeights(FitWorkspace& ws);

// Models 1-9: PredictedConc, Residuals and Wss of ws.Params (no guard).
void WeightedSumOfSquares(FitWorkspace& ws);
// The same, keeping the exponentials of the curve in `keep` (when not null) for the Jacobian.
void WeightedSumOfSquares(FitWorkspace& ws, CurveExponentials* keep);

// One evaluation of ws.Params. Models 1-9: ExponentGuard, then WeightedSumOfSquares; returns
// false, with ws.OverflowFlag set, when the guard fires. Models 10-12: PredictNonlinear; returns
// false when the integration fails. A false return means the fit is Unsuitable.
bool EvaluateFit(FitWorkspace& ws);
// The same, keeping the exponentials of a linear model's curve in `keep` (when not null).
bool EvaluateFit(FitWorkspace& ws, CurveExponentials* keep);

// The evaluation without the guard (WeightedSumOfSquares or PredictNonlinear), as the Simplex
// fitter's finish uses it. Returns false only when a Michaelis-Menten integration fails.
bool EvaluateUnguarded(FitWorkspace& ws);

}  // namespace felk
