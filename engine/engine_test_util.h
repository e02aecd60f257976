// Helpers for the engine tests: workspaces built from known parameters, synthetic curves and a
// relative difference.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/fit_workspace.h"
#include "engine/michaelis_menten.h"
#include "engine/models.h"
#include "engine/objective.h"

namespace felk::testing {

// Single precision carries about 7 digits; sums of a few dozen terms lose one or two.
inline constexpr double kFloatTolerance = 1e-5;

inline double RelativeDifference(double a, double b) {
  const double scale = std::max(std::fabs(a), std::fabs(b));
  return scale == 0 ? 0 : std::fabs(a - b) / scale;
}

struct CurveSpec {
  int ModelNo = 1;
  int RouteCode = 0;
  std::vector<float> Params = {};
  std::vector<float> Times = {};
  float Dose = 0;
  float InfusionTime = 0;
};

// A workspace holding `spec`'s model, parameters and times (no concentrations yet).
inline FitWorkspace MakeWorkspace(const CurveSpec& spec) {
  FitWorkspace ws;
  ws.ModelNo = spec.ModelNo;
  ws.RouteCode = spec.RouteCode;
  ws.ParamCount = ModelParamCount(spec.ModelNo, spec.RouteCode);
  ws.NonlinearKinetics = IsNonlinearModel(spec.ModelNo);
  ws.Dose = spec.Dose;
  ws.InfusionTime = spec.InfusionTime;
  ws.InitialAmount = spec.RouteCode == 0 ? spec.Dose : 0;
  int j = 1;
  for (float p : spec.Params) ws.Params[j++] = p;
  int i = 1;
  for (float t : spec.Times) ws.Times[i++] = t;
  ws.PairCount = i - 1;
  return ws;
}

// Concentrations exactly on the model curve of ws.Params, then weights set and the curve
// evaluated.
inline void FillWithModelCurve(FitWorkspace& ws) {
  if (IsNonlinearModel(ws.ModelNo)) {
    MichaelisMentenCurve(MmSystem::FromWorkspace(ws), ws.InitialAmount,
                         std::span<const float>(ws.Times.data() + 1, ws.PairCount),
                         std::span<float>(ws.Concentrations.data() + 1, ws.PairCount));
  } else {
    for (int i = 1; i <= ws.PairCount; ++i)
      ws.Concentrations[i] = ModelConcentration(ws, ws.Times[i]);
  }
  SetWeights(ws);
  EvaluateUnguarded(ws);
}

inline FitWorkspace MakeCurve(const CurveSpec& spec) {
  FitWorkspace ws = MakeWorkspace(spec);
  FillWithModelCurve(ws);
  return ws;
}

}  // namespace felk::testing
