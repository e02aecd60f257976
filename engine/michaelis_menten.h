// Michaelis-Menten models 10-12: one-compartment elimination at rate Vm C / (Km + C), integrated
// from time 0 through the sampling times by an adaptive Kutta-Merson scheme. The variant follows
// ws.RouteCode: 0 i.v. injection (state = amount), 1 infusion, 2 extravascular (state =
// concentration). Parameters Q1 = Vm, Q2 = Km, Q3 = V, Q4 = Ka.
#pragma once

#include <span>

#include "engine/fit_workspace.h"

namespace felk {

// What the rate function reads: the route, dose, infusion time and a copy Q(1..4) of Params.
struct MmSystem {
  int RouteCode = 0;
  float Dose = 0;
  float InfusionTime = 0;
  std::array<float, 5> Q{};  // Q[1..4]

  static MmSystem FromWorkspace(const FitWorkspace& ws);
};

// dy/dt at (t, y).
float MichaelisMentenRate(const MmSystem& system, float t, float y);

// One Kutta-Merson step of length h from (t0, y0): the value at t0 + h and its error estimate
// (relative where |y| >= 1).
struct MersonStep {
  float y5 = 0;
  float error = 0;
};
MersonStep MersonStepFrom(const MmSystem& system, float t0, float y0, float h);

// Carries (t0, y0) to t_end with the package's step control. Returns false, leaving t0 and y0
// where the integration stopped, when the step had to be halved below a small floor or the
// interval took more than 10000 steps.
bool MersonIntegrator(const MmSystem& system, float t_end, float& t0, float& y0);

// Predicted concentrations at ascending times (the first interval starts at time 0 with
// y = initial_amount). Used by the fit and by the output program's curves. Returns false when
// the integration fails.
bool MichaelisMentenCurve(const MmSystem& system, float initial_amount,
                          std::span<const float> times, std::span<float> conc);

// PredictedConc, Residuals and Wss of ws.Params. Returns false when the integration fails.
bool PredictNonlinear(FitWorkspace& ws);

// Forward-difference Jacobian (step 0.001 P(j)) into ws.Jacobian; needs ws.PredictedConc of
// ws.Params. A parameter equal to 0 gets a zero column. Returns false when an integration fails.
bool NonlinearJacobian(FitWorkspace& ws);

}  // namespace felk
