#include "engine/michaelis_menten.h"

#include <algorithm>
#include <cmath>

#include "codes/study_codes.h"
#include "engine/models.h"

namespace felk {
namespace {

constexpr float kStepTolerance = 0.001f;  // largest accepted error estimate of a step
// Relative to the interval's time scale (the largest of its length and its end times): a
// remaining time at or below kNegligibleTime ends the interval, and a step halved below
// kStepFloor gives up (the rate is not finite or the time could no longer advance). Both lie
// above the float resolution of the times, so every accepted step moves t0.
constexpr float kNegligibleTime = 1E-06f;
constexpr float kStepFloor = 1E-06f;
// Steps (accepted or not) allowed for one interval. A pharmacokinetic curve needs a few dozen;
// only a parameter set far outside any real one (a stiff curve, Vm / Km in the thousands per
// interval) comes near, and it would otherwise stall the whole fit.
constexpr int kMaxStepsPerInterval = 10000;
// Jacobian perturbation: Q(j) x 1.001, and the 32-bit value of 1 / 0.001.
constexpr float kPerturbation = 1.001f;
constexpr float kInversePerturbation = 999.9999f;

// States at the sampling times; ys[i] belongs to times[i].
bool IntegrateStates(const MmSystem& system, float initial_amount, std::span<const float> times,
                     std::span<float> ys) {
  float t0 = 0;
  float y0 = initial_amount;
  for (std::size_t i = 0; i < times.size(); ++i) {
    if (!MersonIntegrator(system, times[i], t0, y0)) return false;
    ys[i] = y0;
  }
  return true;
}

float ToConcentration(const MmSystem& system, float state) {
  return system.RouteCode == kIntravenous ? state / system.Q[3] : state;
}

}  // namespace

MersonStep MersonStepFrom(const MmSystem& s, float t0, float y0, float h) {
  const float k1 = MichaelisMentenRate(s, t0, y0);
  const float k2 = MichaelisMentenRate(s, t0 + h / 3, y0 + h * k1 / 3);
  const float k3 = MichaelisMentenRate(s, t0 + h / 3, y0 + h * (k1 + k2) / 6);
  const float k4 = MichaelisMentenRate(s, t0 + h / 2, y0 + h * (k1 + 3 * k3) / 8);
  const float y4 = y0 + h * (k1 / 2 - 3 * k3 / 2 + 2 * k4);
  const float k5 = MichaelisMentenRate(s, t0 + h, y4);
  MersonStep step;
  step.y5 = y0 + h * (k1 + 4 * k4 + k5) / 6;
  step.error = 0.2f * std::fabs(y4 - step.y5);
  if (std::fabs(step.y5) >= 1) step.error /= std::fabs(step.y5);
  return step;
}

MmSystem MmSystem::FromWorkspace(const FitWorkspace& ws) {
  MmSystem s;
  s.RouteCode = ws.RouteCode;
  s.Dose = ws.Dose;
  s.InfusionTime = ws.InfusionTime;
  const int n = std::min(ws.ParamCount, 4);
  for (int j = 1; j <= n; ++j) s.Q[j] = ws.Params[j];
  return s;
}

float MichaelisMentenRate(const MmSystem& s, float t, float y) {
  const std::array<float, 5>& q = s.Q;
  switch (s.RouteCode) {
    case 0:
      return -q[1] * q[3] * y / (q[2] * q[3] + y);
    case 1: {
      float rate = -q[1] * y / (q[2] + y);
      if (t <= s.InfusionTime) rate += s.Dose / (q[3] * s.InfusionTime);
      return rate;
    }
    default:
      return -q[1] * y / (q[2] + y) + q[4] * s.Dose * std::exp(-q[4] * t) / q[3];
  }
}

bool MersonIntegrator(const MmSystem& system, float t_end, float& t0, float& y0) {
  const float interval = t_end - t0;
  const float scale = std::max({std::fabs(interval), std::fabs(t_end), std::fabs(t0)});
  const float negligible = kNegligibleTime * scale;
  const float floor = kStepFloor * scale;
  if (!std::isfinite(scale)) return false;
  // A fifth of the interval; the step is not carried over from the previous interval.
  float h = interval * 0.2f;
  for (int steps = 0; std::fabs(t_end - t0) > negligible; ++steps) {
    if (steps == kMaxStepsPerInterval) return false;
    const MersonStep step = MersonStepFrom(system, t0, y0, h);
    if (!(step.error <= kStepTolerance)) {  // a NaN estimate is no small error
      h /= 2;
      if (std::fabs(h) < floor) return false;
      continue;
    }
    t0 += h;
    y0 = step.y5;
    if (64 * step.error <= kStepTolerance) h *= 2;
    // Never step past the end; times out of order integrate backwards the same way.
    if (interval > 0 ? t0 + h > t_end : t0 + h < t_end) h = t_end - t0;
  }
  t0 = t_end;
  return true;
}

bool MichaelisMentenCurve(const MmSystem& system, float initial_amount,
                          std::span<const float> times, std::span<float> conc) {
  if (!IntegrateStates(system, initial_amount, times, conc)) return false;
  for (float& c : conc.first(times.size())) c = ToConcentration(system, c);
  return true;
}

bool PredictNonlinear(FitWorkspace& ws) {
  const int n = ws.PairCount;
  const MmSystem system = MmSystem::FromWorkspace(ws);
  const std::span<const float> times(ws.Times.data() + 1, n);
  const bool ok = MichaelisMentenCurve(system, ws.InitialAmount, times,
                                       std::span(ws.PredictedConc).subspan(1, n));
  ws.Wss = 0;
  for (int i = 1; i <= n; ++i) {
    ws.Residuals[i] = ws.Concentrations[i] - ws.PredictedConc[i];
    ws.Wss += ws.Weights[i] * ws.Residuals[i] * ws.Residuals[i];
  }
  return ok;
}

bool NonlinearJacobian(FitWorkspace& ws) {
  const int n = ws.PairCount;
  const std::span<const float> times(ws.Times.data() + 1, n);
  PointArray perturbed{};
  for (int j = 1; j <= ws.ParamCount; ++j) {
    // Q(j) x 1.001 changes nothing when P(j) is 0: the parameter shows no influence.
    if (ws.Params[j] == 0) {
      for (int i = 1; i <= n; ++i) ws.Jacobian[i][j] = 0;
      continue;
    }
    MmSystem system = MmSystem::FromWorkspace(ws);
    system.Q[j] *= kPerturbation;
    if (!MichaelisMentenCurve(system, ws.InitialAmount, times, std::span(perturbed).subspan(1, n)))
      return false;
    for (int i = 1; i <= n; ++i)
      ws.Jacobian[i][j] =
          (perturbed[i] - ws.PredictedConc[i]) * kInversePerturbation / ws.Params[j];
  }
  return true;
}

}  // namespace felk
