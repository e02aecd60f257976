// The reference optima of the Michaelis-Menten models 10-12: one-compartment elimination at the
// rate Vm C / (Km + C) after an i.v. injection (C(0) = Dose / V), a constant infusion of
// Dose / T over 0 <= t < T, or first-order absorption (Ka Dose e^(-Ka t) / V). The curves come
// from integrators written here in long double (no engine code): an adaptive Dormand-Prince
// scheme at a relative tolerance of 1e-11 for the reference, a fixed-step classical
// Runge-Kutta scheme for its cross-check.
#pragma once

#include "tests/validation/reference_fit.h"
#include "tests/validation/reference_objective.h"

namespace felk::validation {

enum class MmIntegrator { Adaptive, FixedStep };

// Wss of (Vm, Km, V[, Ka]) in `p`; +inf where a parameter is not above 0 or the integration
// fails.
double MmWss(const ReferenceProblem& problem, const ParamVector& p,
             MmIntegrator integrator = MmIntegrator::Adaptive);

// The predicted concentrations at the problem's times; false where the integration fails.
bool MmCurve(const ReferenceProblem& problem, const ParamVector& p, MmIntegrator integrator,
             std::vector<double>& predicted);

// The reference: a grid of starts over Km, the low-concentration rate, V (and Ka), the best of
// them refined by Levenberg-Marquardt in the logarithms of the parameters (so they stay above
// 0), with bounds that move out where a parameter runs to a limit.
ReferenceFit FitMmReference(const ReferenceProblem& problem);

// The cross-check: random starts, the fixed-step integrator, a plain Levenberg-Marquardt; its
// point's Wss is that of the adaptive integrator.
ReferenceFit CrossCheckMm(const ReferenceProblem& problem, unsigned seed);

// Attained, or the limit the point approaches (Km running to infinity or to 0, Ka to
// infinity). Empty when attained.
std::string JudgeMmPoint(const ReferenceProblem& problem, const ParamVector& p);

}  // namespace felk::validation
