// The weighted least-squares objective of the linear models 1-9 in double precision, written
// apart from the engine so that the reference fits share no code with it: the same closed
// forms, the curve clipped to 0 where a formula goes negative, weight 1 where the observed
// concentration is 0.
#pragma once

#include <array>
#include <vector>

namespace felk::validation {

using ParamVector = std::array<double, 6>;  // P(1..6) at [0..5]

struct ReferenceProblem {
  int ModelNo = 1;     // 1 to 12
  int WeightCode = 0;  // 0: 1, 1: 1/C, 2: 1/C^2
  int RouteCode = 0;   // the Michaelis-Menten variant of models 10-12
  double Dose = 0;     // models 10-12
  double InfusionTime = 0;
  std::vector<double> Times;
  std::vector<double> Concentrations;
};

int ReferenceParamCount(int model);
bool ModelHasLag(int model);

// The model curve at t; false where an exponential would overflow (no curve there).
bool ReferenceCurve(const ReferenceProblem& problem, const ParamVector& p, double t,
                    double& value);

std::vector<double> ReferenceWeights(const ReferenceProblem& problem);

// Weighted sum of squares over every observed point; +inf where the curve has no value.
double ReferenceWss(const ReferenceProblem& problem, const ParamVector& p);

// sqrt(w_i) (c_i - C(t_i)), the vector whose squared length is ReferenceWss.
bool ReferenceResiduals(const ReferenceProblem& problem, const ParamVector& p,
                        std::vector<double>& residuals);

}  // namespace felk::validation
