/*
 * Finds the least-squares optimum of one profile by searching only the logarithms of the rates and
 * the lag, while a linear solve supplies the coefficients at each trial. FitReference screens a
 * grid of such points, refines well separated ones, then polishes the best on all parameters with
 * the clipped objective. The judges at the end decide whether that point is a true optimum, a
 * limit inside the domain, or neither. ShapeOf, RatesOf, RateIndices, LagOf and ParamsOf describe
 * one parameter layout and must change together.
 */
#include "tests/validation/reference_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tests/validation/reference_least_squares.h"

namespace felk::validation {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// How the model splits into rate constants (searched) and linear coefficients (solved).
struct Shape {
  int Rates;
  // One less than Rates in models 6 to 9, where the absorption term's coefficient is minus the sum
  // of the others.
  int Linear;
  bool Lag;
};

// Indexed directly by model number, so `model` must lie in 0 to 9; row 0 only keeps the numbering
// aligned.
Shape ShapeOf(int model) {
  constexpr std::array<Shape, 10> kShapes = {{{0, 0, false},
                                              {1, 1, false},
                                              {2, 2, false},
                                              {3, 3, false},
                                              {1, 1, false},
                                              {2, 2, false},
                                              {2, 1, true},
                                              {2, 1, false},
                                              {3, 2, true},
                                              {3, 2, false}}};
  return kShapes[static_cast<std::size_t>(model)];
}

// The rates of a parameter vector in the order of ShapeOf, and its lag time.
std::vector<double> RatesOf(int model, const ParamVector& p) {
  switch (model) {
    case 1:
    case 4:
      return {p[1]};
    case 2:
    case 5:
      return {p[1], p[3]};
    case 3:
      return {p[1], p[3], p[5]};
    case 6:
    case 7:
      return {p[1], p[2]};
    default:
      return {p[1], p[3], p[4]};
  }
}

// Positions in the full parameter vector of the values RatesOf returns, in the same order; used
// where a bound or a sign test applies to the vector itself.
std::vector<int> RateIndices(int model) {
  switch (model) {
    case 1:
    case 4:
      return {1};
    case 2:
    case 5:
      return {1, 3};
    case 3:
      return {1, 3, 5};
    case 6:
    case 7:
      return {1, 2};
    default:
      return {1, 3, 4};
  }
}

double LagOf(int model, const ParamVector& p) {
  return model == 6 ? p[3] : model == 8 ? p[5] : 0;
}

// Inverse of RatesOf and LagOf: interleaves solved coefficients and rates. In models 8 and 9 the
// third rate has no coefficient of its own and sits directly after the second.
ParamVector ParamsOf(int model, const std::vector<double>& r, const std::vector<double>& c,
                     double lag) {
  switch (model) {
    case 1:
    case 4:
      return {c[0], r[0]};
    case 2:
    case 5:
      return {c[0], r[0], c[1], r[1]};
    case 3:
      return {c[0], r[0], c[1], r[1], c[2], r[2]};
    case 6:
      return {c[0], r[0], r[1], lag};
    case 7:
      return {c[0], r[0], r[1]};
    case 8:
      return {c[0], r[0], c[1], r[1], r[2], lag};
    default:
      return {c[0], r[0], c[1], r[1], r[2]};
  }
}

// Each basis function is the model's curve for one unit coefficient; the oral models tie the
// absorption term to the others, so their coefficients sum to 0. Before the lag time every
// basis function is 0, as the clipped curve is.
bool Basis(const ReferenceProblem& problem, const std::vector<double>& r, double lag, double t,
           std::array<double, 3>& phi) {
  const int model = problem.ModelNo;
  const double tau = ModelHasLag(model) ? t - lag : t;
  phi = {0, 0, 0};
  if (ModelHasLag(model) && tau < 0) return true;
  std::array<double, 3> e{};
  for (std::size_t j = 0; j < r.size(); ++j) {
    const double exponent = -r[j] * tau;
    // The negated test also rejects NaN, which arises when a rate has overflowed to infinity and
    // tau is 0. The limit stays below the point near 709 where exp overflows a double.
    if (!(exponent < 700)) return false;
    e[j] = std::exp(exponent);
  }
  switch (model) {
    case 1:
    case 2:
    case 3:
      phi = e;
      return true;
    case 4:
    case 5:
      for (std::size_t j = 0; j < r.size(); ++j) {
        // Both branches meet at the end of the infusion. With r = 0.3 and an infusion of 1.5, each
        // gives 1 - e^(-0.45) = 0.362 at t = 1.5; at t = 2 the second gives e^(-0.15) - e^(-0.6) =
        // 0.312.
        phi[j] = t < problem.InfusionTime ? 1 - e[j] : std::exp(-r[j] * (t - problem.InfusionTime)) - e[j];
      }
      return true;
    case 6:
    case 7:
      phi[0] = e[0] - e[1];
      return true;
    default:
      // c0 phi0 + c1 phi1 expands to c0 e0 + c1 e1 - (c0 + c1) e2, so the curve starts at 0
      // whatever the coefficients are.
      phi[0] = e[0] - e[2];
      phi[1] = e[1] - e[2];
      return true;
  }
}

// Removes the linear coefficients from the search. It keeps a reference to the problem, which must
// outlive it, and its const methods write shared scratch vectors, so one instance must not be used
// by two threads at once.
class VariableProjection {
 public:
  explicit VariableProjection(const ReferenceProblem& problem)
      : problem_(problem), shape_(ShapeOf(problem.ModelNo)), sqrt_w_(ReferenceWeights(problem)) {
    // Rows are scaled by the root so that squaring applies the weight once: weight 4 and residual
    // 3 give (2 * 3)^2 = 4 * 9 = 36.
    for (double& w : sqrt_w_) w = std::sqrt(w);
  }

  // x = (ln r_1, ..., ln r_R[, lag]) -> weighted residuals at the best coefficients.
  bool Residuals(const std::vector<double>& x, std::vector<double>& res,
                 std::vector<double>* coefficients = nullptr) const {
    std::vector<double> r(static_cast<std::size_t>(shape_.Rates));
    // Searching in logarithms keeps the rates from going negative without a constraint.
    for (std::size_t j = 0; j < r.size(); ++j) r[j] = std::exp(x[j]);
    const double lag = shape_.Lag ? x.back() : 0;
    const int rows = static_cast<int>(problem_.Times.size()), cols = shape_.Linear;
    std::vector<double>& a = a_;
    std::vector<double>& b = b_;
    a.resize(static_cast<std::size_t>(rows * cols));
    b.resize(static_cast<std::size_t>(rows));
    std::array<double, 3> phi{};
    for (int i = 0; i < rows; ++i) {
      if (!Basis(problem_, r, lag, problem_.Times[i], phi)) return false;
      for (int j = 0; j < cols; ++j) a[i * cols + j] = sqrt_w_[i] * phi[j];
      b[i] = sqrt_w_[i] * problem_.Concentrations[i];
    }
    std::vector<double>& c = c_;
    double ss = 0;
    // The solver works on copies because the weighted system in a and b is needed again below to
    // form the residuals.
    qr_a_ = a;
    qr_b_ = b;
    if (!LinearLeastSquares(qr_a_, rows, cols, qr_b_, c, ss)) return false;
    res.resize(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
      double fitted = 0;
      for (int j = 0; j < cols; ++j) fitted += a[i * cols + j] * c[j];
      res[i] = b[i] - fitted;
    }
    if (coefficients != nullptr) *coefficients = c;
    return true;
  }

  // A point that cannot be evaluated counts as infinitely bad, which lets the screening drop it
  // with a finiteness test.
  double Ss(const std::vector<double>& x) const {
    if (!Residuals(x, res_)) return kInf;
    double s = 0;
    for (double v : res_) s += v * v;
    return s;
  }

  ParamVector Params(const std::vector<double>& x) const {
    std::vector<double> res, c;
    if (!Residuals(x, res, &c)) return {};
    std::vector<double> r(static_cast<std::size_t>(shape_.Rates));
    for (std::size_t j = 0; j < r.size(); ++j) r[j] = std::exp(x[j]);
    return ParamsOf(problem_.ModelNo, r, c, shape_.Lag ? x.back() : 0);
  }

 private:
  const ReferenceProblem& problem_;
  Shape shape_;
  std::vector<double> sqrt_w_;
  // Scratch space, so that the many evaluations of a fit allocate nothing.
  mutable std::vector<double> a_, b_, c_, qr_a_, qr_b_, res_;
};

// Landmarks of the sampling schedule that scale the grids and bounds, so the search follows the
// time unit of the data.
struct Design {
  double FirstPositiveTime = 0;  // t(1) of the rate rules: the first time with a concentration
  double LastTime = 0;
  // The lag is searched from 0 to the time of the largest observed concentration, interval by
  // interval between the sampling times: inside an interval the objective is smooth in the lag.
  std::vector<double> LagBreaks;  // 0, the distinct sampling times above 0 up to the peak
};

// Needs at least one sample, with times in ascending order: the last element is taken as t(N) and
// the first match as t(1).
Design DesignOf(const ReferenceProblem& problem) {
  Design d;
  d.LastTime = problem.Times.back();
  d.FirstPositiveTime = d.LastTime;
  for (std::size_t i = 0; i < problem.Times.size(); ++i) {
    // A sample at time 0 is passed over even with a concentration, since t(1) is used as a
    // divisor. Without any match t(1) stays equal to t(N).
    if (problem.Concentrations[i] > 0 && problem.Times[i] > 0) {
      d.FirstPositiveTime = problem.Times[i];
      break;
    }
  }
  const auto peak = std::max_element(problem.Concentrations.begin(), problem.Concentrations.end());
  const double peak_time = problem.Times[static_cast<std::size_t>(
      peak - problem.Concentrations.begin())];
  d.LagBreaks = {0};
  for (double t : problem.Times) {
    // Times 0, 1, 1, 2, 4 with the peak at 2 give breaks 0, 1, 2; the strict comparison drops
    // repeats and so avoids intervals of zero width.
    if (t > d.LagBreaks.back() && t <= peak_time) d.LagBreaks.push_back(t);
  }
  // A peak at time 0 leaves no interval, so one up to t(1) is added; later code relies on at least
  // one.
  if (d.LagBreaks.size() == 1) d.LagBreaks.push_back(d.FirstPositiveTime);
  return d;
}

constexpr int kGrid = 20;

// Logarithms of rate constants from a tenth of 1 / t(N) to 30 / t(1).
std::vector<double> RateGrid(const Design& d) {
  // With t(1) = 0.25 and t(N) = 24 the grid runs from 0.0042 to 120, each rate about 1.72 times
  // the one before.
  const double lo = std::log(0.1 / d.LastTime), hi = std::log(30 / d.FirstPositiveTime);
  std::vector<double> grid;
  for (int k = 0; k < kGrid; ++k) grid.push_back(lo + (hi - lo) * k / (kGrid - 1));
  return grid;
}

struct GridPoint {
  std::vector<double> X;   // (ln r_1, ..., ln r_R[, lag])
  std::vector<int> Index;  // its place on the grid, per coordinate
  int LagInterval = 0;     // the lag lies in [LagBreaks[k], LagBreaks[k + 1]]
  double Ss = 0;
};

// Neighbours on the grid lie in one basin; the starts are kept apart by more than that.
bool Neighbours(const GridPoint& a, const GridPoint& b) {
  for (std::size_t j = 0; j < a.Index.size(); ++j) {
    // Every coordinate must be within one step: {3, 7} and {4, 8} are neighbours, {3, 7} and {3,
    // 9} are not.
    if (std::abs(a.Index[j] - b.Index[j]) > 1) return false;
  }
  return true;
}

// Every increasing choice of rates from the grid, each with every lag.
std::vector<GridPoint> ScreeningPoints(const Shape& shape, const Design& d) {
  const std::vector<double> grid = RateGrid(d);
  // Models without lag keep this single entry, so each choice of rates is still visited once.
  std::vector<double> lags = {0};
  std::vector<int> intervals = {0};
  if (shape.Lag) {
    lags.clear();
    intervals.clear();
    for (std::size_t k = 0; k + 1 < d.LagBreaks.size(); ++k) {
      // Stopping at 0.98 avoids a duplicate, as the next interval begins on the shared break.
      // Breaks 0, 1, 2 give lags 0, 0.35, 0.7, 0.98, 1, 1.35, 1.7, 1.98.
      for (double f : {0.0, 0.35, 0.7, 0.98}) {
        lags.push_back(d.LagBreaks[k] + f * (d.LagBreaks[k + 1] - d.LagBreaks[k]));
        intervals.push_back(static_cast<int>(k));
      }
    }
  }
  std::vector<GridPoint> points;
  std::vector<int> pick(static_cast<std::size_t>(shape.Rates));
  // Starting each slot after the previous pick excludes equal rates, which would make the terms
  // coincide. One order suffices because solved coefficients may have either sign, so permuted
  // rates describe the same curves. Two rates give 190 choices, three give 1140.
  const auto visit = [&](auto&& self, int slot, int from) -> void {
    if (slot == shape.Rates) {
      for (std::size_t l = 0; l < lags.size(); ++l) {
        GridPoint point;
        point.Index = pick;
        for (int k : pick) point.X.push_back(grid[static_cast<std::size_t>(k)]);
        if (shape.Lag) {
          point.X.push_back(lags[l]);
          // The lag's place joins the index so that Neighbours also separates starts by lag.
          point.Index.push_back(static_cast<int>(l));
          point.LagInterval = intervals[l];
        }
        points.push_back(point);
      }
      return;
    }
    for (int k = from; k < kGrid; ++k) {
      pick[static_cast<std::size_t>(slot)] = k;
      self(self, slot + 1, k + 1);
    }
  };
  visit(visit, 0, 0);
  return points;
}

constexpr int kStarts = 24;
constexpr double kMergedRates = 1.01;
constexpr double kFastestRateTimesT1 = 100;

}  // namespace

// Finiteness comes first because NaN would pass the later sign tests. Models from 10 on return
// before RateIndices and LagOf, which only know models 1 to 9. Coefficients of those models may be
// negative here.
std::string JudgeDomain(int model, const ParamVector& p) {
  const int count = model >= 10 ? (model == 12 ? 4 : 3) : ReferenceParamCount(model);
  for (int k = 0; k < count; ++k) {
    if (!std::isfinite(p[static_cast<std::size_t>(k)])) return "a parameter is not finite";
  }
  if (model >= 10) {
    for (int k = 0; k < count; ++k) {
      if (p[static_cast<std::size_t>(k)] <= 0) return "a parameter is not above 0";
    }
    return "";
  }
  for (int k : RateIndices(model)) {
    if (p[static_cast<std::size_t>(k)] <= 0) return "a rate constant is not above 0";
  }
  if (LagOf(model, p) < 0) return "a negative lag time";
  return "";
}

std::string JudgeDomain(const ReferenceProblem& problem, const ParamVector& p) {
  if (std::string verdict = JudgeDomain(problem.ModelNo, p); !verdict.empty()) return verdict;
  if (!ModelHasLag(problem.ModelNo)) return "";
  const double lag = LagOf(problem.ModelNo, p);
  for (double t : problem.Times) {
    double value = 0;
    // Going back before the lag makes the exponentials grow, so the faster one dominates. One time
    // unit before it, 5 (e^1 - e^0.1) is about 8.1 and fails; with the two rates swapped it is
    // -8.1, which clips to 0.
    if (t < lag && (!ReferenceCurve(problem, p, t, value) || value > 0)) {
      return "the curve is above 0 before the lag";
    }
  }
  return "";
}

// Stricter than JudgeDomain: it also rejects merged or very fast rates and wrong coefficient
// signs, and returns the first reason met.
std::string JudgeReferencePoint(const ReferenceProblem& problem, const ParamVector& p) {
  const int model = problem.ModelNo;
  const Design d = DesignOf(problem);
  for (int k = 0; k < ReferenceParamCount(model); ++k) {
    if (!std::isfinite(p[static_cast<std::size_t>(k)])) return "a parameter is not finite";
  }
  std::vector<double> rates = RatesOf(model, p);
  // Sorted, the closest rates are adjacent and the ends hold the slowest and fastest.
  std::sort(rates.begin(), rates.end());
  if (rates.front() <= 0) return "a rate constant is not positive";
  for (std::size_t j = 1; j < rates.size(); ++j) {
    if (rates[j] < kMergedRates * rates[j - 1]) return "two rate constants within 1 %";
  }
  if (rates.back() > kFastestRateTimesT1 / d.FirstPositiveTime) return "a rate above 100 / t(1)";
  const double lag = LagOf(model, p);
  if (lag < 0) return "a negative lag time";
  switch (model) {
    case 1:
    case 4:
      if (p[0] <= 0) return "a coefficient not above 0";
      break;
    case 2:
    case 5:
      if (p[0] <= 0 || p[2] <= 0) return "a coefficient not above 0";
      break;
    case 3:
      if (p[0] <= 0 || p[2] <= 0 || p[4] <= 0) return "a coefficient not above 0";
      break;
    case 6:
    case 7:
      // The difference of exponentials is positive when the second rate is the faster, so the
      // coefficient must be positive then and negative otherwise.
      if ((p[2] > p[1]) != (p[0] > 0)) return "the curve is negative after the lag";
      break;
    default: {
      // The slowest of the three terms carries the terminal phase and must be positive.
      const std::array<double, 3> r = {p[1], p[3], p[4]};
      // For p = {-1, 2, 3, 0.1, 0.5} the coefficients are -1, 3, -2; the slowest rate, 0.1,
      // carries 3 and passes.
      const std::array<double, 3> c = {p[0], p[2], -(p[0] + p[2])};
      const std::size_t slowest =
          static_cast<std::size_t>(std::min_element(r.begin(), r.end()) - r.begin());
      if (c[slowest] <= 0) return "the terminal coefficient is not above 0";
      break;
    }
  }
  for (double t : problem.Times) {
    double value = 0;
    // The comparison is strict because an oral or infusion curve is legitimately 0 at its very
    // start.
    if (t > lag && (!ReferenceCurve(problem, p, t, value) || value <= 0)) {
      return "the curve is 0 at a sample after the lag";
    }
  }
  return "";
}

ReferenceFit FitReference(const ReferenceProblem& problem, const ParamVector* extra_start) {
  const Shape shape = ShapeOf(problem.ModelNo);
  const Design d = DesignOf(problem);
  const VariableProjection projection(problem);

  // Screen the grid; the best points that are not neighbours of a better one are the starts.
  std::vector<GridPoint> screened;
  for (GridPoint& point : ScreeningPoints(shape, d)) {
    point.Ss = projection.Ss(point.X);
    // Dropping NaN here also keeps the sort valid, since its comparison needs ordered values.
    if (std::isfinite(point.Ss)) screened.push_back(std::move(point));
  }
  std::sort(screened.begin(), screened.end(),
            [](const GridPoint& a, const GridPoint& b) { return a.Ss < b.Ss; });
  std::vector<GridPoint> chosen;
  for (const GridPoint& point : screened) {
    if (static_cast<int>(chosen.size()) == kStarts) break;
    // Only chosen points block others. For one rate with 5 chosen, 6 is dropped, but 7 can still
    // become a start although it adjoins 6.
    if (std::none_of(chosen.begin(), chosen.end(),
                     [&](const GridPoint& c) { return Neighbours(c, point); })) {
      chosen.push_back(point);
    }
  }
  struct Start {
    std::vector<double> X;
    int LagInterval = 0;
  };
  std::vector<Start> starts;
  for (const GridPoint& point : chosen) starts.push_back({point.X, point.LagInterval});
  if (extra_start != nullptr) {
    Start s;
    bool usable = true;
    for (double r : RatesOf(problem.ModelNo, *extra_start)) {
      usable = usable && r > 0;
      s.X.push_back(std::log(std::max(r, 1e-300)));
    }
    if (shape.Lag) {
      // The lag is held to the searched range, then its interval is found. With breaks 0, 1, 2 a
      // lag of 1.5 lands in interval 1, while exactly 1 stays in interval 0.
      const double lag = std::clamp(LagOf(problem.ModelNo, *extra_start), 0.0,
                                    d.LagBreaks.back());
      s.X.push_back(lag);
      while (s.LagInterval + 2 < static_cast<int>(d.LagBreaks.size()) &&
             lag > d.LagBreaks[static_cast<std::size_t>(s.LagInterval + 1)]) {
        ++s.LagInterval;
      }
    }
    if (usable) starts.push_back(s);
  }

  // Variable projection from each start inside the model's domain: every rate above 0, the lag
  // inside its interval. A rate that ends on its box bound is a rate the data would carry
  // further: the bound moves out and the fit goes on, until the sum no longer falls.
  const double widen = std::log(1e3);
  // Rate bounds are in logarithms and reach beyond the grid on both sides. The lag stays in its
  // start's interval, so the minimiser never crosses a sampling time, where the objective has a
  // kink.
  const auto box = [&](int interval) {
    MinimiserOptions o;
    for (int j = 0; j < shape.Rates; ++j) {
      o.Lower.push_back(std::log(1e-4 / d.LastTime));
      o.Upper.push_back(std::log(1e3 / d.FirstPositiveTime));
      o.Typical.push_back(1);
    }
    if (shape.Lag) {
      o.Lower.push_back(d.LagBreaks[static_cast<std::size_t>(interval)]);
      o.Upper.push_back(d.LagBreaks[static_cast<std::size_t>(interval + 1)]);
      o.Typical.push_back(d.FirstPositiveTime);
    }
    return o;
  };
  const ResidualFunction f = [&](const std::vector<double>& x, std::vector<double>& r) {
    return projection.Residuals(x, r);
  };
  ReferenceFit best;
  best.Wss = kInf;
  int best_interval = 0;
  for (const Start& s : starts) {
    MinimiserOptions o = box(s.LagInterval);
    MinimiserResult m = LevenbergMarquardt(f, s.X, o);
    for (int round = 0; round < 4; ++round) {
      bool moved = false;
      for (int j = 0; j < shape.Rates; ++j) {
        const auto k = static_cast<std::size_t>(j);
        // The comma puts both updates under the one condition. Each widening moves the bound by a
        // factor of 1000 in the rate.
        if (m.X[k] <= o.Lower[k] + 1e-6) o.Lower[k] -= widen, moved = true;
        if (m.X[k] >= o.Upper[k] - 1e-6) o.Upper[k] += widen, moved = true;
      }
      if (!moved) break;
      const MinimiserResult further = LevenbergMarquardt(f, m.X, o);
      if (!(further.Ss < m.Ss * (1 - 1e-12))) break;
      m = further;
    }
    // The negated test skips NaN and leaves the earlier start in place on a tie.
    if (!(m.Ss < best.Wss)) continue;
    best.Wss = m.Ss;
    best.Params = projection.Params(m.X);
    best_interval = s.LagInterval;
  }
  if (!std::isfinite(best.Wss)) {
    best.Verdict = "no start has a value";
    return best;
  }

  // Polish on the objective itself, where the curve is clipped exactly as the package clips it,
  // still inside the domain.
  const int n = ReferenceParamCount(problem.ModelNo);
  MinimiserOptions full;
  std::vector<double> x0;
  for (int k = 0; k < n; ++k) {
    x0.push_back(best.Params[static_cast<std::size_t>(k)]);
    // The floor gives a parameter at 0, such as a lag of 0, a usable scale.
    full.Typical.push_back(std::max(std::abs(x0.back()), 1e-3 * d.FirstPositiveTime));
    full.Lower.push_back(-kInf);
    full.Upper.push_back(kInf);
  }
  for (int k : RateIndices(problem.ModelNo)) {
    // This search runs in plain rates, not logarithms, so positivity needs an explicit bound.
    // Coefficients stay free in sign and are left to the judges.
    full.Lower[static_cast<std::size_t>(k)] = 1e-8 / d.LastTime;
  }
  if (shape.Lag) {
    const auto lag = static_cast<std::size_t>(problem.ModelNo == 6 ? 3 : 5);
    full.Lower[lag] = d.LagBreaks[static_cast<std::size_t>(best_interval)];
    full.Upper[lag] = d.LagBreaks[static_cast<std::size_t>(best_interval + 1)];
  }
  const ResidualFunction g = [&](const std::vector<double>& x, std::vector<double>& r) {
    ParamVector p{};
    std::copy(x.begin(), x.end(), p.begin());
    return ReferenceResiduals(problem, p, r);
  };
  const MinimiserResult polished = LevenbergMarquardt(g, x0, full);
  // The projection's sum belongs to the unclipped curve, so the starting point is evaluated again
  // on the clipped objective before the comparison. If polishing brings no gain, the projected
  // parameters stay.
  best.Wss = ReferenceWss(problem, best.Params);
  if (polished.Ss < best.Wss) {
    best.Wss = polished.Ss;
    std::copy(polished.X.begin(), polished.X.end(), best.Params.begin());
  }
  best.Verdict = JudgeReferencePoint(problem, best.Params);
  best.Attained = best.Verdict.empty();
  // A rate above 100 / t(1) leaves Attained false yet InDomain can be true, which marks a limit
  // approached from inside.
  best.InDomain = JudgeDomain(problem, best.Params).empty() && std::isfinite(best.Wss);
  return best;
}

}  // namespace felk::validation
