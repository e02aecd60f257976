/*
 * Computes the weighted sum of squares between measured concentrations and the closed-form curves
 * of models 1 to 9. ReferenceWss sums what ReferenceResiduals builds from one weight and one curve
 * value per time. An exponential or curve that overflows is reported as false up this chain and
 * ends as an infinite sum.
 */
#include "tests/validation/reference_objective.h"

#include <cmath>
#include <limits>

namespace felk::validation {
namespace {

// e^(-rate * t) with a guard: beyond e^700 a double overflows.
bool Decay(double rate, double t, double& value) {
  // A negative rate, or a time before the lag, makes the exponent positive: rate -10 at t = 80
  // gives 800 and is refused. The negated test refuses NaN as well.
  const double exponent = -rate * t;
  if (!(exponent < 700)) return false;
  value = std::exp(exponent);
  return true;
}

// One infusion term: a (1 - e^(-k t)) during the infusion, a (e^(-k (t - T)) - e^(-k t)) after.
bool InfusionTerm(double a, double k, double t, double tinf, double& value) {
  double now = 0, since_end = 0;
  if (!Decay(k, t, now)) return false;
  if (t < tinf) {
    value = a * (1 - now);
    return true;
  }
  // At t = tinf since_end is 1, so both branches meet at a (1 - e^(-k tinf)).
  if (!Decay(k, t - tinf, since_end)) return false;
  value = a * (since_end - now);
  return true;
}

}  // namespace

int ReferenceParamCount(int model) {
  // Indexed directly by model, which must be 0 to 9. Models 6 and 8 count their lag time as the
  // last parameter.
  constexpr std::array<int, 10> kCounts = {0, 2, 4, 6, 2, 4, 4, 3, 6, 5};
  return kCounts[static_cast<std::size_t>(model)];
}

bool ModelHasLag(int model) { return model == 6 || model == 8; }

bool ReferenceCurve(const ReferenceProblem& problem, const ParamVector& p, double t,
                    double& value) {
  double e1 = 0, e2 = 0, e3 = 0;
  double c = 0;
  switch (problem.ModelNo) {
    case 1:
      if (!Decay(p[1], t, e1)) return false;
      c = p[0] * e1;
      break;
    case 2:
      if (!Decay(p[1], t, e1) || !Decay(p[3], t, e2)) return false;
      c = p[0] * e1 + p[2] * e2;
      break;
    case 3:
      if (!Decay(p[1], t, e1) || !Decay(p[3], t, e2) || !Decay(p[5], t, e3)) return false;
      c = p[0] * e1 + p[2] * e2 + p[4] * e3;
      break;
    case 4:
      if (!InfusionTerm(p[0], p[1], t, problem.InfusionTime, c)) return false;
      break;
    case 5:
      // Here e1 and e2 hold whole infusion terms, coefficients included.
      if (!InfusionTerm(p[0], p[1], t, problem.InfusionTime, e1) ||
          !InfusionTerm(p[2], p[3], t, problem.InfusionTime, e2)) {
        return false;
      }
      c = e1 + e2;
      break;
    case 6:
    case 7: {
      // Before the lag tau is negative and needs no branch of its own: A = 5, rates 0.1 and 1, tau
      // = -0.5 give 5 (1.051 - 1.649) = -2.99, which is clipped to 0 below.
      const double tau = problem.ModelNo == 6 ? t - p[3] : t;
      if (!Decay(p[1], tau, e1) || !Decay(p[2], tau, e2)) return false;
      c = p[0] * (e1 - e2);
      break;
    }
    case 8:
    case 9: {
      const double tau = problem.ModelNo == 8 ? t - p[5] : t;
      if (!Decay(p[1], tau, e1) || !Decay(p[3], tau, e2) || !Decay(p[4], tau, e3)) return false;
      // The third coefficient is minus the sum of the others, so the curve starts at 0 when tau =
      // 0.
      c = p[0] * e1 + p[2] * e2 - (p[0] + p[2]) * e3;
      break;
    }
    default:
      return false;
  }
  // Decay bounds each exponential, but products and sums of them can still overflow.
  if (!std::isfinite(c)) return false;
  value = c < 0 ? 0 : c;
  return true;
}

std::vector<double> ReferenceWeights(const ReferenceProblem& problem) {
  std::vector<double> w;
  for (double c : problem.Concentrations) {
    // A concentration of 0 would divide by zero under the other codes, so it weighs 1.
    if (c == 0 || problem.WeightCode == 0) {
      w.push_back(1);
    } else {
      w.push_back(problem.WeightCode == 1 ? 1 / c : 1 / (c * c));
    }
  }
  return w;
}

bool ReferenceResiduals(const ReferenceProblem& problem, const ParamVector& p,
                        std::vector<double>& residuals) {
  const std::vector<double> w = ReferenceWeights(problem);
  residuals.resize(problem.Times.size());
  for (std::size_t i = 0; i < problem.Times.size(); ++i) {
    double predicted = 0;
    if (!ReferenceCurve(problem, p, problem.Times[i], predicted)) return false;
    // The root makes the squared residual carry the full weight: 4 measured, 3 predicted and
    // weight 1/16 give 0.25, squared 1/16.
    residuals[i] = std::sqrt(w[i]) * (problem.Concentrations[i] - predicted);
  }
  return true;
}

double ReferenceWss(const ReferenceProblem& problem, const ParamVector& p) {
  std::vector<double> r;
  if (!ReferenceResiduals(problem, p, r)) return std::numeric_limits<double>::infinity();
  double sum = 0;
  for (double v : r) sum += v * v;
  return sum;
}

}  // namespace felk::validation
