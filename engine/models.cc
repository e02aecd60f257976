#include "engine/models.h"

#include <cmath>

#include "codes/study_codes.h"
#include "engine/michaelis_menten.h"

namespace felk {
namespace {

// Exponents beyond this magnitude would overflow the single-precision curve.
constexpr float kExponentLimit = -30.0f;

float Exp(float x) { return std::exp(x); }

// One infusion term P (1 - e^(-k t)) during the infusion, P (e^(-k (t - T)) - e^(-k t)) after.
float InfusionTerm(float amplitude, float rate, float t, float infusion_time) {
  if (t < infusion_time) return amplitude * (1.0f - Exp(-rate * t));
  return amplitude * (Exp(-rate * (t - infusion_time)) - Exp(-rate * t));
}

// Derivatives of InfusionTerm with respect to its amplitude and rate.
void InfusionGradient(float amplitude, float rate, float t, float infusion_time, float& d_amp,
                      float& d_rate) {
  if (t < infusion_time) {
    d_amp = 1.0f - Exp(-rate * t);
    d_rate = amplitude * t * Exp(-rate * t);
  } else {
    const float after = Exp(-rate * (t - infusion_time));
    d_amp = after - Exp(-rate * t);
    d_rate = amplitude * ((infusion_time - t) * after + t * Exp(-rate * t));
  }
}

}  // namespace

int ModelParamCount(int model_no, int route_code) {
  switch (model_no) {
    case 1:
    case 2:
    case 3:
      return 2 * model_no;
    case 4:
    case 5:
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
  const ParamArray& p = ws.Params;
  float c = 0;
  switch (ws.ModelNo) {
    case 1:
      c = p[1] * Exp(-p[2] * t);
      break;
    case 2:
      c = p[1] * Exp(-p[2] * t) + p[3] * Exp(-p[4] * t);
      break;
    case 3:
      c = p[1] * Exp(-p[2] * t) + p[3] * Exp(-p[4] * t) + p[5] * Exp(-p[6] * t);
      break;
    case 4:
      c = InfusionTerm(p[1], p[2], t, ws.InfusionTime);
      break;
    case 5:
      c = InfusionTerm(p[1], p[2], t, ws.InfusionTime) +
          InfusionTerm(p[3], p[4], t, ws.InfusionTime);
      break;
    case 6: {
      const float tau = t - p[4];
      c = p[1] * (Exp(-p[2] * tau) - Exp(-p[3] * tau));
      break;
    }
    case 7:
      c = p[1] * (Exp(-p[2] * t) - Exp(-p[3] * t));
      break;
    case 8:
    case 9: {
      const float tau = ws.ModelNo == 8 ? t - p[6] : t;
      c = p[1] * Exp(-p[2] * tau) + p[3] * Exp(-p[4] * tau) - (p[1] + p[3]) * Exp(-p[5] * tau);
      break;
    }
    default:
      break;
  }
  // Also the only handling of times before the lag time of models 6 and 8.
  return c < 0 ? 0.0f : c;
}

void ModelGradient(const FitWorkspace& ws, float t, ParamArray& d) {
  const ParamArray& p = ws.Params;
  switch (ws.ModelNo) {
    case 1:
    case 2:
    case 3:
      // One (coefficient, rate) pair per compartment.
      for (int k = 1; k < 2 * ws.ModelNo; k += 2) {
        const float e = Exp(-p[k + 1] * t);
        d[k] = e;
        d[k + 1] = -t * p[k] * e;
      }
      break;
    case 4:
      InfusionGradient(p[1], p[2], t, ws.InfusionTime, d[1], d[2]);
      break;
    case 5:
      InfusionGradient(p[1], p[2], t, ws.InfusionTime, d[1], d[2]);
      InfusionGradient(p[3], p[4], t, ws.InfusionTime, d[3], d[4]);
      break;
    case 6: {
      const float tau = t - p[4];
      const float e2 = Exp(-p[2] * tau);
      const float e3 = Exp(-p[3] * tau);
      d[1] = e2 - e3;
      d[2] = -tau * p[1] * e2;
      d[3] = tau * p[1] * e3;
      d[4] = p[1] * (p[2] * e2 - p[3] * e3);
      break;
    }
    case 7: {
      const float e2 = Exp(-p[2] * t);
      const float e3 = Exp(-p[3] * t);
      d[1] = e2 - e3;
      d[2] = -t * p[1] * e2;
      d[3] = t * p[1] * e3;
      break;
    }
    case 8:
    case 9: {
      const float tau = ws.ModelNo == 8 ? t - p[6] : t;
      const float e2 = Exp(-p[2] * tau);
      const float e4 = Exp(-p[4] * tau);
      const float e5 = Exp(-p[5] * tau);
      d[1] = e2 - e5;
      d[2] = -tau * p[1] * e2;
      d[3] = e4 - e5;
      d[4] = -tau * p[3] * e4;
      d[5] = (p[1] + p[3]) * tau * e5;
      if (ws.ModelNo == 8) d[6] = p[1] * p[2] * e2 + p[3] * p[4] * e4 - (p[1] + p[3]) * p[5] * e5;
      break;
    }
    default:
      break;
  }
}

void ExponentGuard(FitWorkspace& ws) {
  const int m = ws.ModelNo;
  if (IsNonlinearModel(m) || m < 1) return;
  const ParamArray& p = ws.Params;
  const float tn = ws.Times[ws.PairCount];
  const float t1 = ws.Times[1];
  const auto below = [](float exponent) { return exponent < kExponentLimit; };
  bool overflow = false;
  if (m != 6 && m != 8) {
    overflow = below(tn * p[2]) || ((m == 2 || m == 3 || m == 5 || m == 9) && below(tn * p[4])) ||
               (m == 3 && below(tn * p[6])) || (m == 7 && below(tn * p[3])) ||
               (m == 9 && below(tn * p[5]));
  } else if (m == 6) {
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
  for (int i = 1; i <= ws.PairCount; ++i) ModelGradient(ws, ws.Times[i], ws.Jacobian[i]);
  return true;
}

}  // namespace felk
