/*
 * Computes Michaelis-Menten curves by numerical integration and searches for the parameters of the
 * smallest weighted sum of squares in two ways. Both ways work on the logarithms of the
 * parameters, screen many candidate points through Starts, refine the best few and let BestFrom
 * pick the winner. FitMmReference uses a grid, the adaptive integrator and bounds that can move;
 * CrossCheckMm uses random points, fixed steps and fixed bounds. Finish scores the end points of
 * both with the adaptive integrator, so their sums of squares can be compared directly. Times must
 * be in ascending order, because a curve is integrated forward once.
 */
#include "tests/validation/mm_reference.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "tests/validation/cross_check.h"
#include "tests/validation/reference_least_squares.h"

namespace felk::validation {
namespace {

using Real = long double;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Only route 2 has Ka as a fourth parameter; the vectors and boxes below are cut to this length.
int ParamCountOf(const ReferenceProblem& problem) { return problem.RouteCode == 2 ? 4 : 3; }

// The right-hand side dC/dt. It keeps a reference to the problem, which must outlive it.
struct Rate {
  const ReferenceProblem& Problem;
  Real Vm, Km, V, Ka;
  Real operator()(Real t, Real c) const {
    Real dc = -Vm * c / (Km + c);
    if (Problem.RouteCode == 1 && t < Problem.InfusionTime) {
      // A dose of 100 infused over 2 time units into V = 10 adds 5 concentration units per time
      // unit.
      dc += Problem.Dose / (V * Problem.InfusionTime);
    } else if (Problem.RouteCode == 2) {
      dc += Ka * Problem.Dose * std::exp(-Ka * t) / V;
    }
    return dc;
  }
};

// Dormand-Prince 5(4) from t to end; the error of each step is held below
// 1e-11 |C| + 1e-14 C0. False after too many steps.
bool AdaptiveStep(const Rate& f, Real& t, Real& c, Real end, Real scale, long& budget) {
  static constexpr Real a21 = 1.0L / 5, a31 = 3.0L / 40, a32 = 9.0L / 40, a41 = 44.0L / 45,
                        a42 = -56.0L / 15, a43 = 32.0L / 9, a51 = 19372.0L / 6561,
                        a52 = -25360.0L / 2187, a53 = 64448.0L / 6561, a54 = -212.0L / 729,
                        a61 = 9017.0L / 3168, a62 = -355.0L / 33, a63 = 46732.0L / 5247,
                        a64 = 49.0L / 176, a65 = -5103.0L / 18656, b1 = 35.0L / 384,
                        b3 = 500.0L / 1113, b4 = 125.0L / 192, b5 = -2187.0L / 6784,
                        b6 = 11.0L / 84, e1 = 71.0L / 57600, e3 = -71.0L / 16695, e4 = 71.0L / 1920,
                        e5 = -17253.0L / 339200, e6 = 22.0L / 525, e7 = -1.0L / 40;
  Real h = (end - t) / 8;
  while (t < end) {
    // Rejected tries cost budget as well as accepted steps, and the budget is shared by all
    // sampling intervals of one curve, so a stiff parameter set ends in failure instead of a very
    // long run.
    if (--budget < 0) return false;
    h = std::min(h, end - t);
    const Real k1 = f(t, c);
    const Real k2 = f(t + h / 5, c + h * a21 * k1);
    const Real k3 = f(t + 3 * h / 10, c + h * (a31 * k1 + a32 * k2));
    const Real k4 = f(t + 4 * h / 5, c + h * (a41 * k1 + a42 * k2 + a43 * k3));
    const Real k5 = f(t + 8 * h / 9, c + h * (a51 * k1 + a52 * k2 + a53 * k3 + a54 * k4));
    const Real k6 = f(t + h, c + h * (a61 * k1 + a62 * k2 + a63 * k3 + a64 * k4 + a65 * k5));
    const Real next = c + h * (b1 * k1 + b3 * k3 + b4 * k4 + b5 * k5 + b6 * k6);
    const Real k7 = f(t + h, next);
    // The e coefficients are the differences between the fifth- and fourth-order weights, so this
    // estimates the step's error without a second integration. The second stage has weight 0 in
    // both.
    const Real error = std::abs(h * (e1 * k1 + e3 * k3 + e4 * k4 + e5 * k5 + e6 * k6 + e7 * k7));
    const Real tolerance = 1e-11L * std::abs(next) + 1e-14L * scale;
    if (!std::isfinite(static_cast<double>(next))) return false;
    if (error <= tolerance) {
      // The last step sets t to `end` itself; a rounded t + h could fall just short of it and
      // leave a tiny extra step.
      t = h >= end - t ? end : t + h;
      c = next;
    }
    // The error of a step grows as h^5, hence the power 0.2. An error 32 times the tolerance gives
    // 0.9 * 0.5 = 0.45, so the step is retried at 45 % of its length. The clamp keeps one estimate
    // from changing h by more than a factor of 5.
    const Real factor =
        error == 0 ? 5 : std::clamp(0.9L * std::pow(tolerance / error, 0.2L), 0.2L, 5.0L);
    h *= factor;
  }
  return true;
}

// Classical Runge-Kutta with equal steps of at most 0.01 h.
bool FixedStep(const Rate& f, Real& t, Real& c, Real end) {
  const Real span = end - t;
  // A span of 0.025 gives ceil(2.5) = 3 steps of about 0.0083; a very short span still gets one
  // step.
  const long steps = std::max(1L, static_cast<long>(std::ceil(span / 0.01L)));
  const Real h = span / static_cast<Real>(steps);
  for (long s = 0; s < steps; ++s) {
    const Real k1 = f(t, c), k2 = f(t + h / 2, c + h * k1 / 2), k3 = f(t + h / 2, c + h * k2 / 2),
               k4 = f(t + h, c + h * k3);
    c += h * (k1 + 2 * k2 + 2 * k3 + k4) / 6;
    t = s + 1 == steps ? end : t + h;
  }
  return std::isfinite(static_cast<double>(c));
}

double CmaxOf(const ReferenceProblem& problem) {
  return *std::max_element(problem.Concentrations.begin(), problem.Concentrations.end());
}

// x = ln(Vm, Km, V[, Ka]) -> weighted residuals.
ResidualFunction LogResiduals(const ReferenceProblem& problem, MmIntegrator integrator) {
  // The weights are computed once and copied into the function, but the problem is captured by
  // reference and must outlive it.
  const std::vector<double> w = ReferenceWeights(problem);
  return [&problem, integrator, w](const std::vector<double>& x, std::vector<double>& r) {
    ParamVector p{};
    for (std::size_t k = 0; k < x.size(); ++k) p[k] = std::exp(x[k]);
    std::vector<double> predicted;
    if (!MmCurve(problem, p, integrator, predicted)) return false;
    r.resize(predicted.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
      // The square root of the weight makes the plain sum of squared residuals equal to the
      // weighted sum that MmWss computes.
      r[i] = std::sqrt(w[i]) * (problem.Concentrations[i] - predicted[i]);
    }
    return true;
  };
}

// Fits from x0 and moves each bound out by a factor of 1e3 while the fit ends on it.
MinimiserResult FitWithMovingBounds(const ResidualFunction& f, const std::vector<double>& x0,
                                    MinimiserOptions o) {
  // The options are a private copy, so bounds moved for one start do not carry over to the next.
  MinimiserResult m = LevenbergMarquardt(f, x0, o);
  for (int round = 0; round < 4; ++round) {
    bool moved = false;
    for (std::size_t k = 0; k < m.X.size(); ++k) {
      // The bounds are logarithms, so subtracting ln(1000) divides the parameter's bound by 1000.
      if (m.X[k] <= o.Lower[k] + 1e-6) o.Lower[k] -= std::log(1e3), moved = true;
      if (m.X[k] >= o.Upper[k] - 1e-6) o.Upper[k] += std::log(1e3), moved = true;
    }
    if (!moved) break;
    const MinimiserResult further = LevenbergMarquardt(f, m.X, o);
    // Written as a negated comparison so that a NaN also stops the loop; the earlier point is then
    // kept.
    if (!(further.Ss < m.Ss * (1 - 1e-12))) break;
    m = further;
  }
  return m;
}

// The box scales with the data and needs a positive first time and a positive peak. With a peak of
// 10 and a dose of 100, V may range from 0.001 to 100000.
MinimiserOptions LogBox(const ReferenceProblem& problem) {
  const double cmax = CmaxOf(problem), t1 = problem.Times.front(), tn = problem.Times.back();
  MinimiserOptions o;
  o.MaxIterations = 200;
  o.RelativeTolerance = 1e-12;
  // Vm, Km, V, Ka
  o.Lower = {std::log(1e-6 * cmax / tn), std::log(1e-5 * cmax),
             std::log(1e-4 * problem.Dose / cmax), std::log(1e-3 / tn)};
  o.Upper = {std::log(1e5 * cmax / t1), std::log(1e5 * cmax), std::log(1e4 * problem.Dose / cmax),
             std::log(1e3 / t1)};
  o.Lower.resize(static_cast<std::size_t>(ParamCountOf(problem)));
  o.Upper.resize(static_cast<std::size_t>(ParamCountOf(problem)));
  return o;
}

ReferenceFit Finish(const ReferenceProblem& problem, const std::vector<double>& x) {
  ReferenceFit fit;
  for (std::size_t k = 0; k < x.size(); ++k) fit.Params[k] = std::exp(x[k]);
  fit.Wss = MmWss(problem, fit.Params);
  fit.Verdict = JudgeMmPoint(problem, fit.Params);
  fit.Attained = fit.Verdict.empty();
  // InDomain and Attained are separate: a point whose Km runs to a limit has a verdict and is not
  // attained, yet it can be in the domain and win in BestFrom.
  fit.InDomain = JudgeDomain(problem.ModelNo, fit.Params).empty() && std::isfinite(fit.Wss);
  return fit;
}

// The terminal log-linear slope of the last three positive points, or 1 / t(N).
double TerminalSlope(const ReferenceProblem& problem) {
  std::vector<std::size_t> positive;
  for (std::size_t i = 0; i < problem.Times.size(); ++i) {
    if (problem.Concentrations[i] > 0) positive.push_back(i);
  }
  if (positive.size() >= 3) {
    // Only the outer two of the three points enter the slope: 4, 2, 1 at times 2, 4, 6 give ln(4 /
    // 1) / 4 = 0.35. A level or rising tail falls through to the fallback.
    const std::size_t a = positive[positive.size() - 3], b = positive.back();
    const double slope = std::log(problem.Concentrations[a] / problem.Concentrations[b]) /
                         (problem.Times[b] - problem.Times[a]);
    if (slope > 0) return slope;
  }
  return 1 / problem.Times.back();
}

// Candidate starts of a fit: each point with its sum of squares, the best few kept.
class Starts {
 public:
  explicit Starts(const ResidualFunction& f) : f_(f) {}

  void Add(std::vector<double> x) {
    // A point whose curve cannot be computed is dropped, so fewer starts than asked for, or none,
    // may be left.
    if (!f_(x, r_)) return;
    double ss = 0;
    for (double e : r_) ss += e * e;
    starts_.push_back({std::move(x), ss});
  }

  // The `count` points of the smallest sums of squares, best first.
  std::vector<std::vector<double>> Best(std::size_t count) {
    std::sort(starts_.begin(), starts_.end(),
              [](const Start& a, const Start& b) { return a.Ss < b.Ss; });
    std::vector<std::vector<double>> best;
    for (std::size_t i = 0; i < starts_.size() && i < count; ++i) best.push_back(starts_[i].X);
    return best;
  }

 private:
  struct Start {
    std::vector<double> X;
    double Ss;
  };
  // Held by reference: the residual function must outlive this object.
  const ResidualFunction& f_;
  std::vector<Start> starts_;
  std::vector<double> r_;
};

// The best in-domain fit from each start by `minimise`.
template <typename Minimise>
ReferenceFit BestFrom(const ReferenceProblem& problem,
                      const std::vector<std::vector<double>>& starts, Minimise minimise) {
  // If no start gives an in-domain fit, the result keeps an infinite Wss and this verdict. On
  // equal sums the earlier start stays.
  ReferenceFit best;
  best.Wss = kInf;
  best.Verdict = "no start has a value";
  for (const std::vector<double>& x : starts) {
    const ReferenceFit fit = Finish(problem, minimise(x));
    if (fit.InDomain && fit.Wss < best.Wss) best = fit;
  }
  return best;
}

}  // namespace

bool MmCurve(const ReferenceProblem& problem, const ParamVector& p, MmIntegrator integrator,
             std::vector<double>& predicted) {
  const int count = ParamCountOf(problem);
  for (int k = 0; k < count; ++k) {
    // The negated comparison rejects NaN along with zero and negative values.
    if (!(p[static_cast<std::size_t>(k)] > 0) || !std::isfinite(p[static_cast<std::size_t>(k)])) {
      return false;
    }
  }
  const Rate f{problem, p[0], p[1], p[2], count == 4 ? p[3] : 0};
  const Real scale = problem.Dose / p[2];
  Real t = 0, c = problem.RouteCode == 0 ? scale : 0;
  long budget = 200000;
  predicted.clear();
  // t and c carry over from one sampling time to the next. A time not beyond t, such as a first
  // sample at 0 or a repeated time, takes no step and reports the current c; at time 0 that is
  // Dose / V for route 0, else 0.
  const auto advance = [&](Real end) {
    if (end <= t) return true;
    return integrator == MmIntegrator::Adaptive ? AdaptiveStep(f, t, c, end, scale, budget)
                                                : FixedStep(f, t, c, end);
  };
  for (double time : problem.Times) {
    // The infusion's end is a step's end, so that no input is counted after it.
    if (problem.RouteCode == 1 && t < problem.InfusionTime && time > problem.InfusionTime &&
        !advance(problem.InfusionTime)) {
      return false;
    }
    if (!advance(time)) return false;
    predicted.push_back(static_cast<double>(c));
  }
  return true;
}

double MmWss(const ReferenceProblem& problem, const ParamVector& p, MmIntegrator integrator) {
  std::vector<double> predicted;
  // An infinite sum makes a failed curve lose every comparison without a separate flag.
  if (!MmCurve(problem, p, integrator, predicted)) return kInf;
  const std::vector<double> w = ReferenceWeights(problem);
  double ss = 0;
  for (std::size_t i = 0; i < predicted.size(); ++i) {
    const double r = problem.Concentrations[i] - predicted[i];
    ss += w[i] * r * r;
  }
  return std::isfinite(ss) ? ss : kInf;
}

std::string JudgeMmPoint(const ReferenceProblem& problem, const ParamVector& p) {
  if (!JudgeDomain(problem.ModelNo, p).empty()) return JudgeDomain(problem.ModelNo, p);
  const double cmax = CmaxOf(problem);
  // With a peak of 10, a Km above 10000 or below 0.001 counts as running to a limit. Both
  // thresholds lie inside the box of LogBox, so a fit can cross them before it meets a bound.
  if (p[1] > 1e3 * cmax) return "Km runs to infinity: elimination is linear";
  if (p[1] < 1e-4 * cmax) return "Km runs to 0: elimination is of zero order";
  if (problem.RouteCode == 2 && p[3] > 100 / problem.Times.front()) return "Ka runs to infinity";
  return "";
}

ReferenceFit FitMmReference(const ReferenceProblem& problem) {
  const double cmax = CmaxOf(problem), slope = TerminalSlope(problem);
  const double tmax = problem.Times[static_cast<std::size_t>(
      std::max_element(problem.Concentrations.begin(), problem.Concentrations.end()) -
      problem.Concentrations.begin())];
  const ResidualFunction f = LogResiduals(problem, MmIntegrator::Adaptive);
  Starts starts(f);
  for (double km : {0.01, 0.05, 0.2, 1.0, 5.0, 100.0}) {
    for (double k : {0.3, 1.0, 3.0}) {
      for (double v : {0.5, 1.0, 2.0}) {
        for (double ka : {0.5, 2.0, 8.0}) {
          // Without absorption Ka has no effect, so a single pass of this loop suffices: 54 starts
          // instead of the 162 of route 2.
          if (problem.RouteCode != 2 && ka != 2.0) continue;
          const double km_abs = km * cmax, clast = problem.Concentrations.back();
          // Vm is chosen so that Vm / (Km + C) at the last concentration equals k times the
          // terminal slope. With slope 0.1, Km 10, last concentration 1 and k = 1, Vm is 1.1 and
          // the decline there is 1.1 / 11 = 0.1.
          std::vector<double> x = {std::log(k * slope * (km_abs + clast)), std::log(km_abs),
                                   std::log(v * problem.Dose / cmax), std::log(ka / tmax)};
          x.resize(static_cast<std::size_t>(ParamCountOf(problem)));
          starts.Add(std::move(x));
        }
      }
    }
  }
  return BestFrom(problem, starts.Best(8), [&](const std::vector<double>& x) {
    return FitWithMovingBounds(f, x, LogBox(problem)).X;
  });
}

ReferenceFit CrossCheckMm(const ReferenceProblem& problem, unsigned seed) {
  const MinimiserOptions box = LogBox(problem);
  // The seed fixes the sequence of draws, so a run can be repeated.
  std::mt19937_64 random(seed);
  const std::size_t n = box.Lower.size();
  const ResidualFunction f = LogResiduals(problem, MmIntegrator::FixedStep);
  // Random points over the box's middle, the best of them started from.
  Starts starts(f);
  for (int k = 0; k < 120; ++k) {
    std::vector<double> x(n);
    for (std::size_t j = 0; j < n; ++j) {
      const double span = box.Upper[j] - box.Lower[j];
      // A quarter of the span is cut off at each end. A box from 0.001 to 100000 covers eight
      // decades, so the draws fall between 0.1 and 1000.
      x[j] = std::uniform_real_distribution<double>(box.Lower[j] + 0.25 * span,
                                                    box.Upper[j] - 0.25 * span)(random);
    }
    starts.Add(std::move(x));
  }
  return BestFrom(problem, starts.Best(4), [&](const std::vector<double>& x) {
    return LongDoubleLevenbergMarquardt(f, x, box.Lower, box.Upper, 100);
  });
}

}  // namespace felk::validation
