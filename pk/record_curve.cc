#include "pk/record_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "codes/study_codes.h"
#include "engine/michaelis_menten.h"
#include "engine/models.h"

namespace felk {
namespace {

constexpr float kStepTolerance = 0.001f;
// A step halved below this share of the time scale means the rate gives no usable number.
constexpr float kStepFloor = 1E-06f;

// Carries the pass's state to t. Unlike the fit's integration, the first step is the caller's
// and the last one may end past t: the curve ends as soon as its time is at or past t.
void IntegrateTo(CurvePass& pass, float t, float h) {
  if (pass.Failed || !(pass.StateTime < t)) return;
  const MmSystem system = MmSystem::FromWorkspace(pass.Ws);
  if (!(h > 0) || !std::isfinite(h)) h = (t - pass.StateTime) * 0.2f;
  const float floor = kStepFloor * std::max({std::fabs(t), std::fabs(pass.StateTime), h});
  while (pass.StateTime < t) {
    const MersonStep step = MersonStepFrom(system, pass.StateTime, pass.State, h);
    if (!(step.error <= kStepTolerance)) {  // a NaN estimate is no small error
      h /= 2;
      if (!(h >= floor)) {
        pass.Failed = true;
        return;
      }
      continue;
    }
    const float next = pass.StateTime + h;
    if (!(next > pass.StateTime)) {  // the step no longer moves the time
      pass.Failed = true;
      return;
    }
    pass.StateTime = next;
    pass.State = step.y5;
    if (64 * step.error <= kStepTolerance) h *= 2;
    if (pass.StateTime + h > t) h = t - pass.StateTime;
  }
}

}  // namespace

CurvePass PrepareCurvePass(const OutputStudy& study) {
  CurvePass pass;
  FitWorkspace& ws = pass.Ws;
  ws.ModelNo = study.Record.ModelNo;
  ws.ParamCount = std::clamp(study.Record.ParamCount, 0, kMaxParams);
  for (int k = 1; k <= ws.ParamCount; ++k) ws.Params[k] = study.Record.Params[k - 1];
  ws.Dose = study.Data.Dose;
  ws.InfusionTime = study.Data.InfusionTime;
  ws.RouteCode = EvaluationRouteCode(ws.ModelNo, study.RouteCode());
  ws.PairCount = std::clamp(study.Data.PairCount, 0, kMaxPoints);
  ws.Times[0] = 0;
  for (int i = 1; i <= ws.PairCount; ++i) {
    ws.Times[i] = study.Data.Times[i - 1];
    ws.Concentrations[i] = study.Data.Concentrations[i - 1];
  }
  pass.StateTime = 0;
  pass.State = ws.RouteCode == kIntravenous ? ws.Dose : 0.0f;
  pass.ShownPoints = std::min(ws.PairCount, 19);
  return pass;
}

float CurveConcentration(CurvePass& pass, float t, float h) {
  float c = 0;
  if (!IsNonlinearModel(pass.Ws.ModelNo)) {
    if (!IsLinearModel(pass.Ws.ModelNo)) return std::numeric_limits<float>::quiet_NaN();
    c = ModelConcentration(pass.Ws, t);
  } else {
    IntegrateTo(pass, t, h);
    if (pass.Failed) return std::numeric_limits<float>::quiet_NaN();
    c = pass.Ws.RouteCode == kIntravenous ? pass.State / pass.Ws.Params[3] : pass.State;
  }
  if (std::isnan(c)) return c;
  return c < 0 ? 0.0f : c;
}

}  // namespace felk
