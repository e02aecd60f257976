#include "engine/double_finish.h"

#include <algorithm>
#include <cmath>

#include "engine/avx512_lanes.h"
#include "engine/double_curves.h"
#include "engine/double_exp.h"
#include "engine/model_domain.h"
#include "engine/models.h"

namespace felk {
namespace {

constexpr double kFirstLambda = 1e-3;
// Without this floor a long run of accepted steps would shrink lambda so far that many tenfold
// raises would be needed before damping took effect again.
constexpr double kSmallestLambda = 1e-12;
constexpr double kLargestLambda = 1e12;  // past this no step lowers Wss: the fit has ended

// The model fixed at compile time: its parameter count, rates and curve, so that the loops over
// points and parameters unroll and no model switch runs per point.
template <int Model>
class DoubleLm {
 public:
  static constexpr int N = double_curves::ParamCountOf(Model);
  static constexpr int kExps = double_curves::ExpCountOf(Model);
  // Exponents in AVX-512 lanes: the models whose exponents are each -rate (t - lag).
  static constexpr bool kExponentsInLanes = !double_curves::IsInfusion(Model);

  DoubleLm(const FitWorkspace& data, const DoubleFitOptions& options)
      : data_(data), options_(options), count_(data.PairCount), infusion_(data.InfusionTime) {
    for (int i = 1; i <= count_; ++i) {
      times_[i] = data.Times[i];
      concentrations_[i] = data.Concentrations[i];
      weights_[i] = data.Weights[i];
      for (int k = 0; k < kExps; ++k) exponent_times_[(i - 1) * kExps + k] = data.Times[i];
    }
    // The last block of eight reads past the points' exponents.
    for (int f = count_ * kExps; f < count_ * kExps + 8; ++f) exponent_times_[f] = 0;
  }

  DoubleFit Run(const DoubleParams& start);

 private:
  using Terms = double_curves::PointTerms<Model>;
  // The curve at p: the terms of each point, the residuals and Wss. Left uninitialised: a
  // point's rows 1..PairCount are written before they are read, and a fit starts many times.
  struct Point {
    std::array<Terms, kMaxPoints + 1> Curve;
    std::array<double, kMaxPoints + 1> Residuals;
    std::array<bool, kMaxPoints + 1> Clipped;  // the curve below 0: flat in every parameter
  };
  // The domain (model_domain.h) and the exponent guard, without the rule before the lag time.
  bool OutsideBeforeCurve(const DoubleParams& p) const;
  // Wss of p, or NaN when p breaks the rule before the lag time. A trial point stops as soon
  // as its sum reaches `bound`, the Wss it must stay below: the sum of the points so far, all
  // of them at least 0, can only grow.
  double Evaluate(const DoubleParams& p, Point& point, double bound = HUGE_VAL) const;
  // The exponents of every point into x, as double_curves::Exponents gives them, eight at a
  // time; x holds whole blocks of eight.
  void ExponentsInLanes(const DoubleParams& p, double* x) const;
  // Normal equations at the accepted point: the sums over the points in order, each sum one lane
  // of AVX-512 registers where the processor has them.
  void BuildNormal(const DoubleParams& p) {
    if (kEightLanes) {
      BuildNormalInLanes(p);
    } else {
      BuildNormalByColumns(p);
    }
  }
  void BuildNormalByColumns(const DoubleParams& p);
  void BuildNormalInLanes(const DoubleParams& p);
  template <class T>
  using Lanes = std::array<T, 2>;
  void SolveDamped(const Lanes<double>& lambda, Lanes<DoubleParams>& delta, Lanes<double>& drop,
                   Lanes<bool>& solved) const;

  const FitWorkspace& data_;
  const DoubleFitOptions& options_;
  const int count_;
  const double infusion_;
  std::array<double, kMaxPoints + 1> times_, concentrations_, weights_;
  // The sampling time of each exponent in Evaluate's order, and a block of eight beyond.
  std::array<double, kMaxPoints * kExps + 8> exponent_times_;
  // The accepted point and the trial point; a step swaps their roles.
  std::array<Point, 2> points_;
  int current_ = 0;
  // Written by BuildNormal before anything reads them (rows and columns 1..N).
  std::array<std::array<double, N + 1>, N + 1> normal_;
  std::array<double, N + 1> gradient_;
};

template <int Model>
bool DoubleLm<Model>::OutsideBeforeCurve(const DoubleParams& p) const {
  for (int j = 1; j <= N; ++j)
    if (!std::isfinite(p[j])) return true;
  for (int j : double_curves::RatesOf<Model>())
    if (!(p[j] > 0)) return true;
  constexpr int lag = double_curves::LagOf<Model>();
  if (lag != 0 && !(p[lag] >= 0)) return true;
  // The fitters' exponent guard, in single precision as they have it.
  return double_curves::ExponentOverflows<Model>(p, data_.Times[1], data_.Times[count_]);
}

template <int Model>
double DoubleLm<Model>::Evaluate(const DoubleParams& p, Point& point, double bound) const {
  // The exponentials of every point at once.
  constexpr int lag_index = double_curves::LagOf<Model>();
  alignas(64) std::array<double, kMaxPoints * kExps + 8> x;
  const bool in_lanes = kExponentsInLanes && kEightLanes;
  if (in_lanes) {
    ExponentsInLanes(p, x.data());
  } else {
    for (int i = 1; i <= count_; ++i)
      double_curves::Exponents<Model>(p, times_[i], infusion_, point.Curve[i], &x[(i - 1) * kExps]);
  }
  double_exp::ExpEach(x.data(), x.data(), count_ * kExps);
  double wss = 0;
  for (int i = 1; i <= count_; ++i) {
    Terms& terms = point.Curve[i];
    if (in_lanes) terms.Time = lag_index != 0 ? times_[i] - p[lag_index] : times_[i];
    double_curves::TakeExponentials<Model>(infusion_, &x[(i - 1) * kExps], terms);
    const double f = double_curves::Value<Model>(p, infusion_, terms);
    point.Clipped[i] = f < 0;
    const double r = concentrations_[i] - (f < 0 ? 0.0 : f);
    point.Residuals[i] = r;
    wss += r * r * weights_[i];
    if (wss >= bound) return wss;
  }
  if constexpr (double_curves::LagOf<Model>() != 0) {
    // Nothing above 0 at a sampling time before the lag time.
    const double lag = p[double_curves::LagOf<Model>()];
    for (int i = 1; i <= count_ && times_[i] < lag; ++i)
      if (!(double_curves::LagRuleValue<Model>(p, point.Curve[i]) <= 0)) return NAN;
  }
  return wss;
}

template <int Model>
void DoubleLm<Model>::BuildNormalByColumns(const DoubleParams& p) {
  // The Jacobian by columns, with the weighted columns beside it, over the rows that are not
  // clipped (a clipped row is 0 and adds nothing); then each sum runs over the points in order.
  const Point& point = points_[static_cast<std::size_t>(current_)];
  std::array<std::array<double, kMaxPoints>, N + 1> column, weighted;
  std::array<double, kMaxPoints> residual;
  int rows = 0;
  for (int i = 1; i <= count_; ++i) {
    if (point.Clipped[i]) continue;
    std::array<double, N + 1> row;
    double_curves::Gradient<Model>(p, infusion_, point.Curve[i], row);
    for (int j = 1; j <= N; ++j) {
      column[j][rows] = row[j];
      weighted[j][rows] = weights_[i] * row[j];
    }
    residual[rows++] = point.Residuals[i];
  }
  for (int j = 1; j <= N; ++j) {
    double g = 0;
    for (int i = 0; i < rows; ++i) g += weighted[j][i] * residual[i];
    gradient_[j] = g;
    for (int l = j; l <= N; ++l) {
      double a = 0;
      for (int i = 0; i < rows; ++i) a += weighted[j][i] * column[l][i];
      normal_[j][l] = normal_[l][j] = a;
    }
  }
}

#if FELK_X86_LANES

// The sums of the normal equations, each a lane: for every parameter j the gradient's
// sum of w d(j) r, then for j <= l the sum of w d(j) d(l). A point's row is one register: d(1..N)
// in lanes 0..N-1, the residual in lane 7. Lane s of vector v multiplies lane Weighted[8v + s]
// of w times the row by lane Plain[8v + s] of the row.
template <int N>
struct LaneSums {
  static constexpr int kResidualLane = 7;
  static constexpr int kSums = N + N * (N + 1) / 2;
  static constexpr int kVectors = (kSums + 7) / 8;
  std::array<long long, 8 * kVectors> Weighted{}, Plain{};
  constexpr LaneSums() {
    int s = 0;
    for (int j = 0; j < N; ++j, ++s) {
      Weighted[s] = j;
      Plain[s] = kResidualLane;
    }
    for (int j = 0; j < N; ++j)
      for (int l = j; l < N; ++l, ++s) {
        Weighted[s] = j;
        Plain[s] = l;
      }
  }
};

// Lane s of a block takes rate (8 b + s) mod kExps of the model, as Exponents orders them.
template <int kExps>
struct ExponentRates {
  std::array<long long, kMaxPoints * kExps + 8> Rate{};
  constexpr ExponentRates() {
    for (std::size_t f = 0; f < Rate.size(); ++f) Rate[f] = static_cast<long long>(f % kExps);
  }
};

template <int Model>
__attribute__((target("avx512f"))) void DoubleLm<Model>::ExponentsInLanes(const DoubleParams& p,
                                                                          double* x) const {
  if constexpr (kExponentsInLanes) {
    static constexpr ExponentRates<kExps> kRates;
    constexpr auto rates = double_curves::RatesOf<Model>();
    static_assert(rates.size() == static_cast<std::size_t>(kExps));
    double negated[8] = {};
    for (int k = 0; k < kExps; ++k) negated[k] = -p[rates[static_cast<std::size_t>(k)]];
    const __m512d rate = _mm512_setr_pd(negated[0], negated[1], negated[2], negated[3], negated[4],
                                        negated[5], negated[6], negated[7]);
    constexpr int lag = double_curves::LagOf<Model>();
    const __m512d lag_time = _mm512_set1_pd(lag != 0 ? p[lag] : 0.0);
    for (int f = 0; f < count_ * kExps; f += 8) {
      __m512d tau = _mm512_loadu_pd(&exponent_times_[static_cast<std::size_t>(f)]);
      if constexpr (lag != 0) tau = _mm512_sub_pd(tau, lag_time);
      const __m512i which = _mm512_loadu_si512(&kRates.Rate[static_cast<std::size_t>(f)]);
      _mm512_store_pd(x + f, _mm512_mul_pd(_mm512_permutexvar_pd(which, rate), tau));
    }
  }
}

template <int Model>
__attribute__((target("avx512f"))) void DoubleLm<Model>::BuildNormalInLanes(const DoubleParams& p) {
  static_assert(N <= 7);
  using Sums = LaneSums<N>;
  static constexpr Sums kSums;
  constexpr int kVectors = Sums::kVectors;
  const Point& point = points_[static_cast<std::size_t>(current_)];
  __m512i weighted_lane[kVectors], plain_lane[kVectors];
  __m512d sums[kVectors];
  for (int v = 0; v < kVectors; ++v) {
    weighted_lane[v] = _mm512_loadu_si512(&kSums.Weighted[8 * v]);
    plain_lane[v] = _mm512_loadu_si512(&kSums.Plain[8 * v]);
    sums[v] = _mm512_setzero_pd();
  }
  for (int i = 1; i <= count_; ++i) {
    if (point.Clipped[i]) continue;
    std::array<double, 9> d{};  // d[1..N], then the residual in d[8]
    double_curves::Gradient<Model>(p, infusion_, point.Curve[i], d);
    d[Sums::kResidualLane + 1] = point.Residuals[i];
    // Set lane by lane from registers: a vector load of values just stored one by one would
    // wait for the stores to retire.
    const __m512d plain = _mm512_setr_pd(d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8]);
    const __m512d weighted = _mm512_mul_pd(_mm512_set1_pd(weights_[i]), plain);
    for (int v = 0; v < kVectors; ++v) {
      const __m512d product = _mm512_mul_pd(_mm512_permutexvar_pd(weighted_lane[v], weighted),
                                            _mm512_permutexvar_pd(plain_lane[v], plain));
      sums[v] = _mm512_add_pd(sums[v], product);
    }
  }
  alignas(64) std::array<double, 8 * kVectors> sum;
  for (int v = 0; v < kVectors; ++v) _mm512_store_pd(&sum[8 * v], sums[v]);
  int s = 0;
  for (int j = 1; j <= N; ++j) gradient_[j] = sum[s++];
  for (int j = 1; j <= N; ++j)
    for (int l = j; l <= N; ++l) normal_[j][l] = normal_[l][j] = sum[s++];
}

#else

template <int Model>
void DoubleLm<Model>::BuildNormalInLanes(const DoubleParams& p) {
  BuildNormalByColumns(p);
}

template <int Model>
void DoubleLm<Model>::ExponentsInLanes(const DoubleParams&, double*) const {}

#endif

// Two doubles in one register; each operation rounds each lane as the scalar one does.
using Pair = double __attribute__((vector_size(16)));
using PairMask = long long __attribute__((vector_size(16)));

inline Pair Both(double v) { return Pair{v, v}; }

inline Pair SquareRoot(Pair v) {
#if FELK_X86_LANES
  return _mm_sqrt_pd(v);
#else
  // A negative lane is NaN, without the library's domain error.
  const auto root = [](double x) { return x >= 0 ? std::sqrt(x) : NAN; };
  return Pair{root(v[0]), root(v[1])};
#endif
}

// (A + lambda diag(A)) delta = g by Cholesky for two values of lambda at once; a parameter the
// curve does not depend on (a zero diagonal) keeps its value. drop: 2 delta' g - delta' A delta,
// the drop in Wss that the linearised curve predicts; with L the damping added to the diagonal,
// (A + L) delta = g gives it as delta' g + delta' L delta. The two solves run side by side in
// the two lanes of a register, each operation as a single solve does it: the chain of
// divisions and square roots costs no more for two.
template <int Model>
void DoubleLm<Model>::SolveDamped(const Lanes<double>& lambda, Lanes<DoubleParams>& delta,
                                  Lanes<double>& drop, Lanes<bool>& solved) const {
  solved = {false, false};
  double largest = 0;
  for (int j = 1; j <= N; ++j) largest = std::max(largest, normal_[j][j]);
  if (!(largest > 0)) return;
  const Pair lambdas = {lambda[0], lambda[1]};
  // The lower triangle, m[j][l] for l <= j.
  std::array<std::array<Pair, N + 1>, N + 1> m;
  std::array<Pair, N + 1> damping;
#pragma GCC unroll 8
  for (int j = 1; j <= N; ++j) {
    const double diagonal = std::max(normal_[j][j], largest * 1e-15);
#pragma GCC unroll 8
    for (int l = 1; l < j; ++l) m[j][l] = Both(normal_[j][l]);
    damping[j] = lambdas * diagonal + (normal_[j][j] > 0 ? 0 : diagonal);
    m[j][j] = normal_[j][j] + damping[j];
  }
  // All ones in a lane while its matrix has stayed positive definite. A lane that is not goes
  // on with NaN or infinities (no square root of 1 in its place on the chain of divisions and
  // square roots): it is not solved, and nothing reads its values.
  PairMask positive = {-1, -1};
#pragma GCC unroll 8
  for (int j = 1; j <= N; ++j) {
    Pair d = m[j][j];
#pragma GCC unroll 8
    for (int k = 1; k < j; ++k) d -= m[j][k] * m[j][k];
    positive &= d > 0;
    d = SquareRoot(d);
    m[j][j] = d;
#pragma GCC unroll 8
    for (int i = j + 1; i <= N; ++i) {
      Pair v = m[i][j];
#pragma GCC unroll 8
      for (int k = 1; k < j; ++k) v -= m[i][k] * m[j][k];
      m[i][j] = v / d;
    }
  }
  std::array<Pair, N + 1> y, x;
#pragma GCC unroll 8
  for (int j = 1; j <= N; ++j) {
    Pair v = Both(gradient_[j]);
#pragma GCC unroll 8
    for (int k = 1; k < j; ++k) v -= m[j][k] * y[k];
    y[j] = v / m[j][j];
  }
#pragma GCC unroll 8
  for (int j = N; j >= 1; --j) {
    Pair v = y[j];
#pragma GCC unroll 8
    for (int k = j + 1; k <= N; ++k) v -= m[k][j] * x[k];
    x[j] = v / m[j][j];
  }
  Pair sum = {0, 0};
#pragma GCC unroll 8
  for (int j = 1; j <= N; ++j) sum += x[j] * (gradient_[j] + damping[j] * x[j]);
  for (int s = 0; s < 2; ++s) {
    for (int j = 1; j <= N; ++j) delta[s][j] = x[j][s];
    drop[s] = sum[s];
    solved[s] = positive[s] != 0;
  }
}

template <int Model>
DoubleFit DoubleLm<Model>::Run(const DoubleParams& start) {
  DoubleFit fit;
  fit.ModelNo = Model;
  fit.ParamCount = N;
  DoubleParams p{};
  for (int j = 1; j <= N; ++j) p[j] = start[j];
  // A start outside the domain begins at its nearest edge: a small positive rate, lag time 0.
  const double smallest_rate = 1e-4 / std::max(double(data_.Times[count_]), 1e-30);
  for (int j : double_curves::RatesOf<Model>()) p[j] = std::max(p[j], smallest_rate);
  constexpr int lag = double_curves::LagOf<Model>();
  if constexpr (lag != 0) p[lag] = std::max(p[lag], 0.0);
  PullLagBack(data_, Model, p);
  if (OutsideBeforeCurve(p)) return fit;
  double wss = Evaluate(p, points_[static_cast<std::size_t>(current_)]);
  if (!std::isfinite(wss)) return fit;
  double lambda = kFirstLambda;
  int iterations = 0;
  // Each iteration writes these before it reads them.
  DoubleParams trial{};
  Lanes<DoubleParams> deltas{};
  while (iterations < options_.IterationLimit && wss > 0) {
    BuildNormal(p);
    // Stationary: every column of J is orthogonal to the weighted residuals. The square roots
    // and divisions two at a time (in a lane whose diagonal is not above 0 they are not used).
    std::array<Pair, (N + 1) / 2> scaled;
    for (int h = 0; h < (N + 1) / 2; ++h) {
      const int j = 2 * h + 1, l = std::min(j + 1, N);
      const Pair root = SquareRoot(Pair{normal_[j][j], normal_[l][l]} * wss);
      scaled[h] = Pair{std::fabs(gradient_[j]), std::fabs(gradient_[l])} / root;
    }
    double scaled_gradient = 0;
    for (int j = 1; j <= N; ++j) {
      if (normal_[j][j] > 0)
        scaled_gradient = std::max(scaled_gradient, scaled[(j - 1) / 2][(j - 1) % 2]);
    }
    if (scaled_gradient < options_.ScaledGradientTolerance) break;
    ++iterations;
    bool accepted = false;
    double trial_wss = 0;
    bool ended = false;
    // Each solve also gives the step for ten times the damping, the one a failed step tries next.
    Lanes<double> lambdas{};
    Lanes<double> drops{};
    Lanes<bool> solved{};
    bool second_ready = false;
    while (!accepted && !ended && lambda <= kLargestLambda) {
      int at = 1;
      if (!second_ready || lambdas[1] != lambda) {
        lambdas = {lambda, lambda * 10};
        SolveDamped(lambdas, deltas, drops, solved);
        at = 0;
      }
      second_ready = at == 0;
      const DoubleParams& delta = deltas[at];
      const double predicted = drops[at];
      if (solved[at]) {
        // A step whose linear model lowers Wss by less than the tolerance ends the fit: a
        // larger damping only shortens it, and an accepted step would end the fit as well.
        if (predicted <= options_.RelativeWssTolerance * wss) {
          ended = true;
          break;
        }
        for (int j = 1; j <= N; ++j) trial[j] = p[j] + delta[j];
        if (!OutsideBeforeCurve(trial)) {
          trial_wss = Evaluate(trial, points_[static_cast<std::size_t>(1 - current_)], wss);
          accepted = std::isfinite(trial_wss) && trial_wss < wss;
        }
      }
      if (!accepted) lambda *= 10;
    }
    if (!accepted) break;
    lambda = std::max(lambda / 10, kSmallestLambda);
    const double drop = wss - trial_wss;
    p = trial;
    wss = trial_wss;
    current_ = 1 - current_;
    if (drop <= options_.RelativeWssTolerance * (wss + drop)) break;
  }
  fit.Ok = true;
  fit.Params = p;
  fit.Wss = wss;
  fit.Iterations = iterations;
  return fit;
}

DoubleFit Fit(const FitWorkspace& data, int model_no, const DoubleParams& start,
              const DoubleFitOptions& options) {
  switch (model_no) {
    case 1: return DoubleLm<1>(data, options).Run(start);
    case 2: return DoubleLm<2>(data, options).Run(start);
    case 3: return DoubleLm<3>(data, options).Run(start);
    case 4: return DoubleLm<4>(data, options).Run(start);
    case 5: return DoubleLm<5>(data, options).Run(start);
    case 6: return DoubleLm<6>(data, options).Run(start);
    case 7: return DoubleLm<7>(data, options).Run(start);
    case 8: return DoubleLm<8>(data, options).Run(start);
    case 9: return DoubleLm<9>(data, options).Run(start);
    default: {
      // Not a model of 1-9: nothing to fit.
      DoubleFit fit;
      fit.ModelNo = model_no;
      fit.ParamCount = ModelParamCount(model_no, data.RouteCode);
      return fit;
    }
  }
}

}  // namespace

DoubleFit FitInDouble(const FitWorkspace& data, int model_no, const ParamArray& start,
                      const DoubleFitOptions& options) {
  DoubleParams p{};
  for (int j = 1; j <= kMaxParams; ++j) p[j] = start[j];
  return Fit(data, model_no, p, options);
}

DoubleFit FitInDouble(const FitWorkspace& data, int model_no, const DoubleParams& start,
                      const DoubleFitOptions& options) {
  return Fit(data, model_no, start, options);
}

ParamArray ToFloatParams(const DoubleParams& p) {
  ParamArray out{};
  for (int j = 1; j <= kMaxParams; ++j) out[j] = static_cast<float>(p[j]);
  return out;
}

}  // namespace felk
