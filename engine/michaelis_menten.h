// Michaelis-Menten models 10-12: one-compartment elimination at rate Vm C / (Km + C), integrated
// from time 0 through the sampling times by an adaptive Kutta-Merson scheme. The variant follows
// ws.RouteCode: 0 i.v. injection (state = amount), 1 infusion, 2 extravascular (state =
// concentration). Parameters Q1 = Vm, Q2 = Km, Q3 = V, Q4 = Ka.
#pragma once

#include <array>
#include <span>

#include "engine/fit_workspace.h"

namespace felk {

// What the rate function reads: the route, dose, infusion time and a copy Q(1..4) of Params.
// The fitters integrate in single precision; the finish of the automatic and batch
// computations runs the same scheme in double precision.
template <typename Real>
struct BasicMmSystem {
  int RouteCode = 0;
  Real Dose = 0;
  Real InfusionTime = 0;
  std::array<Real, 5> Q{};  // Q[1..4]

  static BasicMmSystem FromWorkspace(const FitWorkspace& ws) {
    BasicMmSystem s;
    s.RouteCode = ws.RouteCode;
    s.Dose = ws.Dose;
    s.InfusionTime = ws.InfusionTime;
    const int n = ws.ParamCount < 4 ? ws.ParamCount : 4;
    for (int j = 1; j <= n; ++j) s.Q[static_cast<std::size_t>(j)] = ws.Params[j];
    return s;
  }
};
using MmSystem = BasicMmSystem<float>;

// dy/dt at (t, y); an infusion's input is counted up to and including t = T.
float MichaelisMentenRate(const MmSystem& system, float t, float y);

// One Kutta-Merson step of length h from (t0, y0): the value at t0 + h and its error estimate
// (relative where |y| >= 1). A step of an infusion never crosses its end T (the integrator
// ends a step there): it counts the input when it lies before T, none when it lies after.
template <typename Real>
struct BasicMersonStep {
  Real y5 = 0;
  Real error = 0;
};
using MersonStep = BasicMersonStep<float>;
MersonStep MersonStepFrom(const MmSystem& system, float t0, float y0, float h);

// Carries (t0, y0) to t_end with the package's step control; an infusion ending inside the
// interval ends a step at T exactly. Returns false, leaving t0 and y0 where the integration
// stopped, when the step had to be halved below a small floor or the interval took more than
// 10000 steps.
bool MersonIntegrator(const MmSystem& system, float t_end, float& t0, float& y0);

// Predicted concentrations at ascending times (the first interval starts at time 0 with
// y = initial_amount). Used by the fit and by the output program's curves. Returns false when
// the integration fails.
bool MichaelisMentenCurve(const MmSystem& system, float initial_amount,
                          std::span<const float> times, std::span<float> conc);
// The same scheme carried out in double precision.
bool MichaelisMentenCurve(const BasicMmSystem<double>& system, double initial_amount,
                          std::span<const float> times, std::span<double> conc);

// PredictedConc, Residuals and Wss of ws.Params. Returns false when the integration fails.
bool PredictNonlinear(FitWorkspace& ws);

// Forward-difference Jacobian (step 0.001 P(j)) into ws.Jacobian; needs ws.PredictedConc of
// ws.Params. A parameter equal to 0 gets a zero column. Returns false when an integration fails.
bool NonlinearJacobian(FitWorkspace& ws);

}  // namespace felk
