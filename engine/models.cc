/*
 * Sets up a model in a FitWorkspace, then evaluates its curve, derivatives and overflow check from
 * the same ws.Params. SelectModel reads the route and dose, so these must be in ws first.
 * ModelConcentration clips negative values and ModelGradient does not; BuildJacobian reconciles
 * the two, or hands models 10-12 to NonlinearJacobian.
 */
#include "engine/models.h"

#include <cmath>

#include "codes/study_codes.h"
#include "engine/michaelis_menten.h"
#include "engine/model_formulas.h"

namespace felk {
namespace {

// Exponents beyond this magnitude would overflow the single-precision curve.
constexpr float kExponentLimit = -30.0f;

}  // namespace

int ModelParamCount(int model_no, int route_code) {
  switch (model_no) {
    case 1:
    case 2:
    case 3:
      return 2 * model_no;
    case 4:
    case 5:
      // Two parameters per term, as in models 1 and 2: 2 * 4 - 6 = 2 and 2 * 5 - 6 = 4.
      return 2 * model_no - 6;
    case 6:
      return 4;
    case 7:
      return 3;
    case 8:
      return 6;
    case 9:
      return 5;
    default:
      return route_code == kExtravascular ? 4 : 3;
  }
}

int CompartmentCount(int model_no) {
  switch (model_no) {
    case 3:
      return 3;
    case 2:
    case 5:
    case 8:
    case 9:
      return 2;
    default:
      return 1;
  }
}

void SelectModel(FitWorkspace& ws, int model_no) {
  ws.ModelNo = model_no;
  ws.ParamCount = ModelParamCount(model_no, ws.RouteCode);
  ws.NonlinearKinetics = IsNonlinearModel(model_no);
  ws.InitialAmount = ws.RouteCode == kIntravenous ? ws.Dose : 0;
}

float ModelConcentration(const FitWorkspace& ws, float t) {
  const float c = formulas::UnclippedConcentration<float>(ws.ModelNo, ws.Params, t, ws.InfusionTime);
  // Also the only handling of times before the lag time of models 6 and 8.
  return c < 0 ? 0.0f : c;
}

void ModelGradient(const FitWorkspace& ws, float t, ParamArray& d) {
  formulas::UnclippedGradient<float>(ws.ModelNo, ws.Params, t, ws.InfusionTime, d);
}

void ExponentGuard(FitWorkspace& ws) {
  const int m = ws.ModelNo;
  if (IsNonlinearModel(m) || m < 1) return;
  const ParamArray& p = ws.Params;
  // Without a lag time, a negative rate makes e^(-p t) largest at the last sample, so testing that
  // one is enough when the times ascend: p = -1 at t = 31 gives -31, below the limit.
  const float tn = ws.Times[ws.PairCount];
  const float t1 = ws.Times[1];
  const auto below = [](float exponent) { return exponent < kExponentLimit; };
  bool overflow = false;
  if (m != 6 && m != 8) {
    overflow = below(tn * p[2]) || ((m == 2 || m == 3 || m == 5 || m == 9) && below(tn * p[4])) ||
               (m == 3 && below(tn * p[6])) || (m == 7 && below(tn * p[3])) ||
               (m == 9 && below(tn * p[5]));
  } else if (m == 6) {
    // Before the lag time tau is negative, so here a large positive rate makes the exponential
    // grow: t1 = 1, tlag = 2 and ka = 31 give -31.
    const float tau = t1 - p[4];
    overflow = below(tau * p[2]) || below(tau * p[3]);
  } else {
    const float tau = t1 - p[6];
    overflow = below(tau * p[2]) || below(tau * p[4]) || below(tau * p[5]);
  }
  if (overflow) ws.OverflowFlag = true;
}

bool BuildJacobian(FitWorkspace& ws) {
  if (IsNonlinearModel(ws.ModelNo)) return NonlinearJacobian(ws);
  for (int i = 1; i <= ws.PairCount; ++i) {
    ParamArray& row = ws.Jacobian[i];
    const float t = ws.Times[i];
    // Where the curve was clipped to 0 (before the lag time, or wherever the formula went
    // negative) the fitted curve is flat in every parameter: its row is 0.
    if (formulas::UnclippedConcentration<float>(ws.ModelNo, ws.Params, t, ws.InfusionTime) < 0) {
      row.fill(0);
    } else {
      ModelGradient(ws, t, row);
    }
  }
  return true;
}

}  // namespace felk
