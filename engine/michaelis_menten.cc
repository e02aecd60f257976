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

// dy/dt; `infusing` says whether the infusion's input runs during the step.
template <typename Real>
Real Rate(const BasicMmSystem<Real>& s, bool infusing, Real t, Real y) {
  const std::array<Real, 5>& q = s.Q;
  switch (s.RouteCode) {
    case 0: return -q[1] * q[3] * y / (q[2] * q[3] + y);
    case 1: {
      Real rate = -q[1] * y / (q[2] + y);
      if (infusing) rate += s.Dose / (q[3] * s.InfusionTime);
      return rate;
    }
    default: return -q[1] * y / (q[2] + y) + q[4] * s.Dose * std::exp(-q[4] * t) / q[3];
  }
}

// Steps never cross the end of an infusion, so the side of T their middle lies on is theirs.
template <typename Real>
bool Infusing(const BasicMmSystem<Real>& s, Real t0, Real h) {
  return s.RouteCode == kInfusion && t0 + h / 2 < s.InfusionTime;
}

template <typename Real>
BasicMersonStep<Real> Step(const BasicMmSystem<Real>& s, Real t0, Real y0, Real h) {
  const bool in = Infusing(s, t0, h);
  const Real k1 = Rate(s, in, t0, y0);
  const Real k2 = Rate(s, in, t0 + h / 3, y0 + h * k1 / 3);
  const Real k3 = Rate(s, in, t0 + h / 3, y0 + h * (k1 + k2) / 6);
  const Real k4 = Rate(s, in, t0 + h / 2, y0 + h * (k1 + 3 * k3) / 8);
  const Real y4 = y0 + h * (k1 / 2 - 3 * k3 / 2 + 2 * k4);
  const Real k5 = Rate(s, in, t0 + h, y4);
  BasicMersonStep<Real> step;
  step.y5 = y0 + h * (k1 + 4 * k4 + k5) / 6;
  step.error = Real(0.2) * std::fabs(y4 - step.y5);
  if (std::fabs(step.y5) >= 1) step.error /= std::fabs(step.y5);
  return step;
}

template <typename Real>
bool Integrate(const BasicMmSystem<Real>& system, Real t_end, Real& t0, Real& y0) {
  const Real interval = t_end - t0;
  const Real scale = std::max({std::fabs(interval), std::fabs(t_end), std::fabs(t0)});
  const Real negligible = Real(kNegligibleTime) * scale;
  const Real floor = Real(kStepFloor) * scale;
  if (!std::isfinite(scale)) return false;
  const bool forward = interval > 0;
  // An infusion that ends inside the interval ends a step: first carried to T, then on.
  const Real infusion_end = system.InfusionTime;
  const bool ends_inside =
      system.RouteCode == kInfusion && (forward ? t0 < infusion_end && infusion_end < t_end
                                                : t_end < infusion_end && infusion_end < t0);
  Real target = ends_inside ? infusion_end : t_end;
  // A fifth of the interval; the step is not carried over from the previous interval.
  Real h = interval * Real(0.2);
  if (forward ? t0 + h > target : t0 + h < target) h = target - t0;
  for (int steps = 0;; ++steps) {
    if (std::fabs(target - t0) <= negligible) {
      t0 = target;
      if (target == t_end) return true;
      // On from T with a fresh step, as at the start of an interval.
      target = t_end;
      h = interval * Real(0.2);
      if (forward ? t0 + h > target : t0 + h < target) h = target - t0;
      continue;
    }
    if (steps == kMaxStepsPerInterval) return false;
    const BasicMersonStep<Real> step = Step(system, t0, y0, h);
    if (!(step.error <= Real(kStepTolerance))) {  // a NaN estimate is no small error
      h /= 2;
      if (std::fabs(h) < floor) return false;
      continue;
    }
    t0 += h;
    y0 = step.y5;
    if (64 * step.error <= Real(kStepTolerance)) h *= 2;
    // Never step past the end; times out of order integrate backwards the same way.
    if (forward ? t0 + h > target : t0 + h < target) h = target - t0;
  }
}

// Concentrations at the sampling times; conc[i] belongs to times[i].
template <typename Real>
bool Curve(const BasicMmSystem<Real>& system, Real initial_amount, std::span<const float> times,
           std::span<Real> conc) {
  // An infusion of no duration has no rate of input.
  if (system.RouteCode == kInfusion && !(system.InfusionTime > 0)) return false;
  Real t0 = 0;
  Real y0 = initial_amount;
  for (std::size_t i = 0; i < times.size(); ++i) {
    if (!Integrate(system, Real(times[i]), t0, y0)) return false;
    conc[i] = system.RouteCode == kIntravenous ? y0 / system.Q[3] : y0;
  }
  return true;
}

}  // namespace

MersonStep MersonStepFrom(const MmSystem& s, float t0, float y0, float h) {
  return Step(s, t0, y0, h);
}

float MichaelisMentenRate(const MmSystem& s, float t, float y) {
  return Rate(s, s.RouteCode == kInfusion && t <= s.InfusionTime, t, y);
}

bool MersonIntegrator(const MmSystem& system, float t_end, float& t0, float& y0) {
  return Integrate(system, t_end, t0, y0);
}

bool MichaelisMentenCurve(const MmSystem& system, float initial_amount,
                          std::span<const float> times, std::span<float> conc) {
  return Curve(system, initial_amount, times, conc);
}

bool MichaelisMentenCurve(const BasicMmSystem<double>& system, double initial_amount,
                          std::span<const float> times, std::span<double> conc) {
  return Curve(system, initial_amount, times, conc);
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
