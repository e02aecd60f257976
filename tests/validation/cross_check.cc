/*
 * Fits the closed-form models by a second method, many random starts each refined by damped least
 * squares in long double. For each start CrossCheckLinear draws the rates and the lag, solves the
 * coefficients as a linear problem, and lets LongDoubleLevenbergMarquardt move all parameters
 * together. Both steps evaluate the model through Curve and solve their equations with Solve. The
 * search runs on logarithms of the rates, so a vector must pass through to_params before it is
 * used as model parameters.
 */
#include "tests/validation/cross_check.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace felk::validation {
namespace {

using Real = long double;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Solves m x = rhs (n x n, row-major) by Gaussian elimination with partial pivoting.
bool Solve(std::vector<Real> m, std::size_t n, std::vector<Real>& x) {
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < n; ++r) {
      if (std::abs(m[r * n + c]) > std::abs(m[pivot * n + c])) pivot = r;
    }
    // Written as a negation so that a NaN pivot is refused along with a zero one.
    if (!(std::abs(m[pivot * n + c]) > 0)) return false;
    if (pivot != c) {
      for (std::size_t k = 0; k < n; ++k) std::swap(m[c * n + k], m[pivot * n + k]);
      std::swap(x[c], x[pivot]);
    }
    for (std::size_t r = c + 1; r < n; ++r) {
      const Real factor = m[r * n + c] / m[c * n + c];
      for (std::size_t k = c; k < n; ++k) m[r * n + k] -= factor * m[c * n + k];
      x[r] -= factor * x[c];
    }
  }
  // Runs from the last row up, because row c needs every x[k] with k > c already solved. The
  // decrement inside the test lets the unsigned index stop after 0.
  for (std::size_t c = n; c-- > 0;) {
    for (std::size_t k = c + 1; k < n; ++k) x[c] -= m[c * n + k] * x[k];
    x[c] /= m[c * n + c];
  }
  // Tested as double since the callers store the result as double, where a large long double would
  // become infinite.
  return std::all_of(x.begin(), x.end(),
                     [](Real v) { return std::isfinite(static_cast<double>(v)); });
}

Real Squares(const std::vector<double>& r) {
  Real s = 0;
  for (double v : r) s += static_cast<Real>(v) * v;
  return s;
}

// The parameter layout of models 1-9: which entries are rates (searched in logarithms), which
// the lag, the rest coefficients.
struct Layout {
  // Indices into ParamVector. Count is the number of entries in use, and Lag is -1 for a model
  // without one.
  std::vector<int> Rates;
  int Lag = -1;
  int Count = 0;
};

// The indices must agree with those Curve reads. Model 8 has rates at 1, 3 and 4 and the lag at 5,
// which leaves 0 and 2 as coefficients.
Layout LayoutOf(int model) {
  switch (model) {
    case 1:
    case 4:
      return {{1}, -1, 2};
    case 2:
    case 5:
      return {{1, 3}, -1, 4};
    case 3:
      return {{1, 3, 5}, -1, 6};
    case 6:
      return {{1, 2}, 3, 4};
    case 7:
      return {{1, 2}, -1, 3};
    case 8:
      return {{1, 3, 4}, 5, 6};
    default:
      return {{1, 3, 4}, -1, 5};
  }
}

// The curve in long double, clipped to 0 as the package clips it.
Real Curve(const ReferenceProblem& problem, const ParamVector& p, Real t) {
  const auto e = [](Real rate, Real time) { return std::exp(-rate * time); };
  const Real tinf = problem.InfusionTime;
  // Rises while the infusion runs and decays afterwards. The branches meet at t = tinf, where the
  // second gives a * (1 - e(k, tinf)) as well.
  const auto infusion = [&](Real a, Real k) {
    return t < tinf ? a * (1 - e(k, t)) : a * (e(k, t - tinf) - e(k, t));
  };
  Real c = 0;
  switch (problem.ModelNo) {
    case 1:
      c = p[0] * e(p[1], t);
      break;
    case 2:
      c = p[0] * e(p[1], t) + p[2] * e(p[3], t);
      break;
    case 3:
      c = p[0] * e(p[1], t) + p[2] * e(p[3], t) + p[4] * e(p[5], t);
      break;
    case 4:
      c = infusion(p[0], p[1]);
      break;
    case 5:
      c = infusion(p[0], p[1]) + infusion(p[2], p[3]);
      break;
    case 6:
    case 7: {
      // Before the lag tau is negative and the difference of the exponentials changes sign, so a
      // curve that is positive after the lag is clipped to 0 before it.
      const Real tau = problem.ModelNo == 6 ? t - p[3] : t;
      c = p[0] * (e(p[1], tau) - e(p[2], tau));
      break;
    }
    default: {
      const Real tau = problem.ModelNo == 8 ? t - p[5] : t;
      // The last coefficient is minus the sum of the other two, which makes the curve 0 at tau =
      // 0.
      c = p[0] * e(p[1], tau) + p[2] * e(p[3], tau) - (p[0] + p[2]) * e(p[4], tau);
      break;
    }
  }
  // NaN fails the comparison and passes through, so the residual function can still refuse the
  // point.
  return c < 0 ? 0 : c;
}

}  // namespace

// Minimises the sum of squared residuals inside the box. Only steps that lower the sum are
// accepted, so the result is never worse than the clamped start, which is returned unchanged if it
// has no value. Each lower bound must not exceed its upper bound.
std::vector<double> LongDoubleLevenbergMarquardt(const ResidualFunction& f, std::vector<double> x,
                                                 const std::vector<double>& lower,
                                                 const std::vector<double>& upper,
                                                 int max_iterations) {
  const std::size_t n = x.size();
  const auto clamp = [&](std::vector<double>& v) {
    for (std::size_t j = 0; j < n; ++j) v[j] = std::clamp(v[j], lower[j], upper[j]);
  };
  clamp(x);
  std::vector<double> r, up, down, trial_r;
  if (!f(x, r)) return x;
  Real ss = Squares(r), lambda = 1e-3L;
  const std::size_t m = r.size();
  for (int iteration = 0; iteration < max_iterations; ++iteration) {
    std::vector<Real> jac(m * n, 0);
    for (std::size_t j = 0; j < n; ++j) {
      // Relative to the parameter with a floor: 2e-7 at x = 2, 1e-10 at x = 0.
      const double h = 1e-7 * std::max(std::abs(x[j]), 1e-3);
      std::vector<double> xu = x, xd = x;
      xu[j] = std::min(x[j] + h, upper[j]);
      xd[j] = std::max(x[j] - h, lower[j]);
      // At a bound the clamped neighbour equals x, so that side is skipped and the difference
      // becomes one-sided. If neither side can be evaluated, the column stays 0.
      const bool has_up = xu[j] > x[j] && f(xu, up), has_down = xd[j] < x[j] && f(xd, down);
      for (std::size_t i = 0; i < m; ++i) {
        if (has_up && has_down) {
          jac[i * n + j] = (static_cast<Real>(up[i]) - down[i]) / (xu[j] - xd[j]);
        } else if (has_up) {
          jac[i * n + j] = (static_cast<Real>(up[i]) - r[i]) / (xu[j] - x[j]);
        } else if (has_down) {
          jac[i * n + j] = (static_cast<Real>(r[i]) - down[i]) / (x[j] - xd[j]);
        }
      }
    }
    // The normal equations: a is J'J and g is -J'r, so the solution is a step downhill.
    std::vector<Real> a(n * n, 0), g(n, 0);
    for (std::size_t i = 0; i < m; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        g[j] -= jac[i * n + j] * r[i];
        for (std::size_t k = 0; k < n; ++k) a[j * n + k] += jac[i * n + j] * jac[i * n + k];
      }
    }
    bool accepted = false;
    Real trial_ss = ss;
    std::vector<double> trial;
    for (; lambda < 1e20L; lambda *= 10) {
      std::vector<Real> damped = a, step = g;
      // Damping in proportion to the diagonal suits parameters of very different size. The tiny
      // addend keeps the diagonal above 0 for a parameter without effect, which would otherwise
      // make the matrix singular.
      for (std::size_t j = 0; j < n; ++j) damped[j * n + j] += lambda * (a[j * n + j] + 1e-30L);
      if (!Solve(damped, n, step)) continue;
      trial = x;
      for (std::size_t j = 0; j < n; ++j) trial[j] = static_cast<double>(x[j] + step[j]);
      clamp(trial);
      // trial_ss is assigned only when the trial point has a value, and a refused trial raises
      // lambda tenfold for a shorter step.
      if (f(trial, trial_r) && (trial_ss = Squares(trial_r)) < ss) {
        accepted = true;
        break;
      }
    }
    if (!accepted) break;
    const Real decrease = ss - trial_ss;
    x = trial;
    r = trial_r;
    ss = trial_ss;
    // Less damping after a success speeds up the end of the search; the floor keeps lambda above
    // 0, from where it can grow again.
    lambda = std::max(lambda / 10, 1e-15L);
    if (decrease <= 1e-15L * ss) break;
  }
  return x;
}

ReferenceFit CrossCheckLinear(const ReferenceProblem& problem, unsigned seed, int starts) {
  const Layout layout = LayoutOf(problem.ModelNo);
  const std::size_t rows = problem.Times.size();
  const std::vector<double> w = ReferenceWeights(problem);
  // t1 becomes the earliest positive time with a positive concentration, or stays at the last time
  // if there is none. Starting the peak at -1 lets even a concentration of 0 set peak_time. The
  // problem needs at least one sample.
  double t1 = problem.Times.back(), peak_time = 0, peak = -1;
  for (std::size_t i = 0; i < rows; ++i) {
    if (problem.Times[i] > 0 && problem.Concentrations[i] > 0) t1 = std::min(t1, problem.Times[i]);
    if (problem.Concentrations[i] > peak)
      peak = problem.Concentrations[i], peak_time = problem.Times[i];
  }
  const double tn = problem.Times.back();
  // Rates are searched as logarithms, so they stay above 0; the lag stays in [0, peak time].
  const auto to_params = [&](const std::vector<double>& x) {
    ParamVector p{};
    for (int k = 0; k < layout.Count; ++k)
      p[static_cast<std::size_t>(k)] = x[static_cast<std::size_t>(k)];
    for (int k : layout.Rates)
      p[static_cast<std::size_t>(k)] = std::exp(x[static_cast<std::size_t>(k)]);
    return p;
  };
  const ResidualFunction f = [&](const std::vector<double>& x, std::vector<double>& r) {
    const ParamVector p = to_params(x);
    r.resize(rows);
    for (std::size_t i = 0; i < rows; ++i) {
      const Real c = Curve(problem, p, problem.Times[i]);
      if (!std::isfinite(static_cast<double>(c))) return false;
      // The root of the weight goes into the residual, so the plain sum of squares is the weighted
      // one.
      r[i] =
          static_cast<double>(std::sqrt(static_cast<Real>(w[i])) * (problem.Concentrations[i] - c));
    }
    return true;
  };
  std::vector<double> lower(static_cast<std::size_t>(layout.Count), -1e300);
  std::vector<double> upper(static_cast<std::size_t>(layout.Count), 1e300);
  // Wide bounds for the search, narrower ones for the starts below: with t1 = 0.5 and tn = 100,
  // rates may range from 1e-10 to 2e7 but start between 0.001 and 200, spread evenly in the
  // logarithm.
  for (int k : layout.Rates) {
    lower[static_cast<std::size_t>(k)] = std::log(1e-8 / tn);
    upper[static_cast<std::size_t>(k)] = std::log(1e7 / t1);
  }
  if (layout.Lag >= 0) {
    lower[static_cast<std::size_t>(layout.Lag)] = 0;
    upper[static_cast<std::size_t>(layout.Lag)] = peak_time;
  }

  std::mt19937_64 random(seed);
  ReferenceFit best;
  best.Wss = kInf;
  best.Verdict = "no start has a value";
  for (int s = 0; s < starts; ++s) {
    std::vector<double> x(static_cast<std::size_t>(layout.Count), 0);
    for (int k : layout.Rates) {
      x[static_cast<std::size_t>(k)] =
          std::uniform_real_distribution<double>(std::log(0.1 / tn), std::log(100 / t1))(random);
    }
    if (layout.Lag >= 0) {
      x[static_cast<std::size_t>(layout.Lag)] =
          std::uniform_real_distribution<double>(0, peak_time)(random);
    }
    // The coefficients of the start: the weighted linear fit of the curve's terms, each the
    // curve of a unit coefficient without the clipping (the difference of the curves of +1 and
    // -1, each clipped at 0).
    std::vector<int> coefficients;
    for (int k = 0; k < layout.Count; ++k) {
      if (k != layout.Lag &&
          std::find(layout.Rates.begin(), layout.Rates.end(), k) == layout.Rates.end()) {
        coefficients.push_back(k);
      }
    }
    const std::size_t nc = coefficients.size();
    std::vector<std::vector<Real>> columns(nc, std::vector<Real>(rows));
    for (std::size_t c = 0; c < nc; ++c) {
      std::vector<double> unit = x;
      for (int k : coefficients) unit[static_cast<std::size_t>(k)] = 0;
      unit[static_cast<std::size_t>(coefficients[c])] = 1;
      const ParamVector plus = to_params(unit);
      ParamVector minus = plus;
      minus[static_cast<std::size_t>(coefficients[c])] = -1;
      for (std::size_t i = 0; i < rows; ++i) {
        // A term worth -0.3 gives 0 - 0.3 = -0.3, where the clipped curve alone would give 0.
        columns[c][i] =
            Curve(problem, plus, problem.Times[i]) - Curve(problem, minus, problem.Times[i]);
      }
    }
    std::vector<Real> normal(nc * nc, 0), rhs(nc, 0);
    for (std::size_t i = 0; i < rows; ++i) {
      for (std::size_t a = 0; a < nc; ++a) {
        rhs[a] += w[i] * columns[a][i] * problem.Concentrations[i];
        for (std::size_t b = 0; b < nc; ++b)
          normal[a * nc + b] += w[i] * columns[a][i] * columns[b][i];
      }
    }
    // Terms that coincide or vanish at the sample times can make the matrix singular, and the
    // start is then dropped. On success rhs holds the coefficients.
    if (!Solve(normal, nc, rhs)) continue;
    for (std::size_t c = 0; c < nc; ++c)
      x[static_cast<std::size_t>(coefficients[c])] = static_cast<double>(rhs[c]);
    const ParamVector p = to_params(LongDoubleLevenbergMarquardt(f, x, lower, upper));
    // Ranked by ReferenceWss and not by the sum of the descent, so that the starts are compared by
    // the measure that best.Wss reports.
    const double wss = ReferenceWss(problem, p);
    if (wss < best.Wss && JudgeDomain(problem, p).empty()) {
      best.Wss = wss;
      best.Params = p;
    }
  }
  // If no start gave an in-domain point, the Wss stays infinite, InDomain is not set, and
  // CompareWithReference does not offer the result.
  if (std::isfinite(best.Wss)) {
    best.Verdict = JudgeReferencePoint(problem, best.Params);
    best.Attained = best.Verdict.empty();
    best.InDomain = true;
  }
  return best;
}

}  // namespace felk::validation
