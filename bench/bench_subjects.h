// The subjects of the fit benchmarks: one design per model (times, true parameters) with a
// fixed pattern of scatter, as one curve of one subject.
#pragma once

#include <span>
#include <vector>

#include "codes/study_codes.h"
#include "engine/fit_workspace.h"
#include "engine/michaelis_menten.h"
#include "engine/models.h"

namespace felk::bench {

struct Study {
  int model;
  int route;
  ParamArray params;
  std::vector<float> times;
};

inline const std::vector<float> kTimes12 = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 10, 12, 16};
inline const std::vector<float> kTimes15 = {0.5f, 0.75f, 1, 1.5f, 2, 2.5f, 3, 4,
                                     5,    6,     8, 10,   12, 16,   24};
inline const std::vector<float> kTimes24 = {0.1f, 0.2f, 0.3f, 0.5f, 0.75f, 1,  1.5f, 2,  2.5f, 3,  4,  5,
                                     6,    8,    10,   12,   15,    18, 21,   24, 30,   36, 42, 48};

inline const Study kModel2 = {2, 0, {0, 8, 1.2f, 2, 0.15f}, kTimes12};
inline const Study kModel3 = {3, 0, {0, 10, 3, 5, 0.6f, 2, 0.08f}, kTimes24};
inline const Study kModel6 = {6, 2, {0, 10, 0.2f, 1.5f, 0.4f}, kTimes12};
inline const Study kModel9 = {9, 2, {0, 6, 0.8f, 2, 0.1f, 3}, kTimes15};
inline const Study kModel10 = {10, 0, {0, 2, 3, 5}, kTimes12};
// The two-compartment oral subjects of bench/batch_bench.sh: twelve samples up to 24 h.
inline const Study kModel9Oral = {9, 2, {0, 8, 1.2f, 2, 0.15f, 3}, {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12, 16, 24}};

// Measured data scatter about the curve: a fixed pattern of relative errors up to 4%.
constexpr float kScatter[] = {0.02f,  -0.03f, 0.01f,  0.04f, -0.02f, -0.01f, 0.03f, -0.04f,
                              0.015f, -0.025f, 0.035f, 0.0f,  -0.015f, 0.025f, -0.035f};

inline FitWorkspace StudyData(const Study& s) {
  FitWorkspace ws;
  ws.ModelNo = s.model;
  ws.RouteCode = s.route;
  ws.ParamCount = ModelParamCount(s.model, s.route);
  ws.NonlinearKinetics = IsNonlinearModel(s.model);
  ws.Dose = 100;
  ws.InitialAmount = s.route == kIntravenous ? ws.Dose : 0;
  ws.PairCount = static_cast<int>(s.times.size());
  ws.Params = s.params;
  for (int i = 1; i <= ws.PairCount; ++i) ws.Times[i] = s.times[i - 1];
  const auto n = s.times.size();
  if (ws.NonlinearKinetics) {
    MichaelisMentenCurve(MmSystem::FromWorkspace(ws), ws.InitialAmount,
                         std::span<const float>(ws.Times.data() + 1, n),
                         std::span<float>(ws.Concentrations.data() + 1, n));
  } else {
    for (int i = 1; i <= ws.PairCount; ++i) {
      ws.Concentrations[i] = ModelConcentration(ws, ws.Times[i]);
    }
  }
  for (int i = 1; i <= ws.PairCount; ++i) {
    ws.Concentrations[i] *= 1 + kScatter[static_cast<std::size_t>(i - 1) % std::size(kScatter)];
  }
  ws.Params = {};
  ws.WeightCode = 1;
  return ws;
}

}  // namespace felk::bench
