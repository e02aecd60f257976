// Helpers for the engine tests: workspaces built from known parameters, synthetic curves and a
// relative difference.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "codes/study_codes.h"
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

struct CurveSetup {
  int ModelNo = 1;
  int RouteCode = 0;
  std::vector<float> Params = {};
  std::vector<float> Times = {};
  float Dose = 0;
  float InfusionTime = 0;
};

// A workspace holding `setup`'s model, parameters and times (no concentrations yet).
inline FitWorkspace MakeWorkspace(const CurveSetup& setup) {
  FitWorkspace ws;
  ws.ModelNo = setup.ModelNo;
  ws.RouteCode = setup.RouteCode;
  ws.ParamCount = ModelParamCount(setup.ModelNo, setup.RouteCode);
  ws.NonlinearKinetics = IsNonlinearModel(setup.ModelNo);
  ws.Dose = setup.Dose;
  ws.InfusionTime = setup.InfusionTime;
  ws.InitialAmount = setup.RouteCode == kIntravenous ? setup.Dose : 0;
  int j = 1;
  for (float p : setup.Params) ws.Params[j++] = p;
  int i = 1;
  for (float t : setup.Times) ws.Times[i++] = t;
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

inline FitWorkspace MakeCurve(const CurveSetup& setup) {
  FitWorkspace ws = MakeWorkspace(setup);
  FillWithModelCurve(ws);
  return ws;
}

// A workspace holding measured concentrations at `times`, for model `model_no` of `route` at
// `dose` (the initial amount of an i.v. dose as the programs set it); no weights yet.
inline FitWorkspace MeasuredCurve(int model_no, int route, float dose, std::span<const float> times,
                                  std::span<const float> concentrations) {
  FitWorkspace ws;
  ws.RouteCode = route;
  ws.Dose = dose;
  ws.InitialAmount = route == kIntravenous ? dose : 0;
  SelectModel(ws, model_no);
  ws.PairCount = static_cast<int>(times.size());
  for (int i = 1; i <= ws.PairCount; ++i) {
    ws.Times[i] = times[static_cast<std::size_t>(i - 1)];
    ws.Concentrations[i] = concentrations[static_cast<std::size_t>(i - 1)];
  }
  return ws;
}

}  // namespace felk::testing
