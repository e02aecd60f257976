/*
 * Turns observed concentrations into weights and evaluates ws.Params against them. Models that are
 * not nonlinear are first offered to a combined routine; if it declines, the guard and the
 * point-by-point sum here do the work. The sums read ws.Weights as stored, so SetWeights must run
 * again after concentrations or the weight code change.
 */
#include "engine/objective.h"

#include "codes/study_codes.h"
#include "engine/michaelis_menten.h"
#include "engine/models.h"

namespace felk {

const char* WeightLabelOf(int weight_code) {
  switch (weight_code) {
    case kWeightInverseC:
      return "1/C";
    case kWeightInverseCSquared:
      return "1/C^2";
    default:
      return "1";
  }
}

float WeightOf(int weight_code, float concentration) {
  // Tested before the switch, so neither division sees a zero; 0.5 under 1/C^2 gives 4.
  if (concentration == 0) return 1;
  switch (weight_code) {
    case kWeightInverseC:
      return 1 / concentration;
    case kWeightInverseCSquared:
      return 1 / (concentration * concentration);
    default:
      return 1;
  }
}

void SetWeights(FitWorkspace& ws) {
  for (int i = 1; i <= ws.PairCount; ++i)
    ws.Weights[i] = WeightOf(ws.WeightCode, ws.Concentrations[i]);
  ws.WeightLabel = WeightLabelOf(ws.WeightCode);
}

void WeightedSumOfSquares(FitWorkspace& ws) { WeightedSumOfSquares(ws, nullptr); }

void WeightedSumOfSquares(FitWorkspace& ws, CurveExponentials* keep) {
  // True means the evaluation is already complete. The loop below does not fill `keep`.
  if (PredictLinear(ws, keep)) return;
  ws.Wss = 0;
  for (int i = 1; i <= ws.PairCount; ++i) {
    ws.PredictedConc[i] = ModelConcentration(ws, ws.Times[i]);
    ws.Residuals[i] = ws.Concentrations[i] - ws.PredictedConc[i];
    ws.Wss = ws.Wss + ws.Residuals[i] * ws.Residuals[i] * ws.Weights[i];
  }
}

bool EvaluateFit(FitWorkspace& ws) { return EvaluateFit(ws, nullptr); }

bool EvaluateFit(FitWorkspace& ws, CurveExponentials* keep) {
  // The return value says whether the call handled the model; `evaluated` carries the result.
  if (bool evaluated = false; GuardAndPredictLinear(ws, keep, evaluated)) return evaluated;
  if (IsNonlinearModel(ws.ModelNo)) return PredictNonlinear(ws);
  ExponentGuard(ws);
  // Leaves before the sums, so this path does not refresh Wss or the residuals.
  if (ws.OverflowFlag) return false;
  WeightedSumOfSquares(ws, keep);
  return true;
}

bool EvaluateUnguarded(FitWorkspace& ws) {
  if (IsNonlinearModel(ws.ModelNo)) return PredictNonlinear(ws);
  WeightedSumOfSquares(ws);
  return true;
}

}  // namespace felk
