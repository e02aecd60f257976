#include "engine/projected_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "engine/avx512_lanes.h"
#include "engine/cholesky_solve.h"
#include "engine/double_curves.h"
#include "engine/double_exp.h"
#include "engine/model_catalog.h"
#include "engine/model_domain.h"
#include "engine/model_formulas.h"
#include "engine/models.h"
#include "engine/separable_search.h"

namespace felk {
namespace {

constexpr int kMaxTerms = 3;
constexpr int kMaxUnknowns = 4;  // three rates, or two rates and ka with the lag time
constexpr double kRelativeWssTolerance = 1e-9;
constexpr double kFirstLambda = 1e-3;
constexpr double kLargestLambda = 1e10;
// A log-rate step is at most this: the rates move by a factor e^3 at most per step.
constexpr double kLargestLogStep = 3;
// The relative spread of the two rates that a merged fit gives its point of the model.
constexpr double kMergedSpread = 0.01;

using Residuals = std::array<double, kMaxPoints + 1>;
using Unknowns = std::array<double, kMaxUnknowns>;
using Terms = std::array<double, kMaxTerms>;

// One evaluated point of the unknowns: the terms, their solve and the weighted residuals.
struct State {
  Unknowns X{};
  Unknowns Rate{};
  double Lag = 0;
  std::array<Terms, kMaxPoints + 1> B;  // term k at point i
  // The exponential of rate k at point i (the absorption rate last); for infusion, each term's
  // derivative in its rate.
  std::array<Unknowns, kMaxPoints + 1> E;
  std::array<Terms, kMaxTerms> Cholesky;
  Terms Coefficients{};
  Residuals R;
  double Wss = HUGE_VAL;
};

// The model and the merged form fixed at compile time, so that the loops over the points,
// terms and unknowns unroll and no model test runs per point.
template <int Model, bool Merged>
class ProjectedLm {
 public:
  // Merged (models 2 and 3): the first two rates as one, its terms e^(-r t) and t e^(-r t).
  explicit ProjectedLm(const FitWorkspace& data) : data_(data) {
    for (int i = 1; i <= data.PairCount; ++i) {
      root_weights_[i] = std::sqrt(double(data.Weights[i]));
      times_[i] = data.Times[i];
      concentrations_[i] = data.Concentrations[i];
      for (int k = 0; k < kExps; ++k) exponent_times_[(i - 1) * kExps + k] = data.Times[i];
    }
    for (int f = data.PairCount * kExps; f < data.PairCount * kExps + 8; ++f)
      exponent_times_[f] = 0;
  }

  DoubleFit Run(const ParamArray& start, int iteration_limit);

 private:
  // The exponentials e^(-rate tau) of every point and rate at once (not for infusion, whose
  // terms take theirs one by one); a point before the lag time has none.
  static constexpr int kExps =
      double_curves::IsInfusion(Model)
          ? 1
          : static_cast<int>(double_curves::RatesOf<Model>().size()) - (Merged ? 1 : 0);
  // s.Wss infinite when the terms cannot be solved for.
  void Evaluate(State& s) const;
  // The exponents of Evaluate into x, eight at a time (x holds whole blocks of eight).
  void ExponentsInLanes(const State& s, double* x) const;
  // Kaufman's Jacobian of the residuals at s: the derivative of the curve at fixed
  // coefficients, less its projection onto the terms.
  void BuildJacobian(const State& s);
  DoubleParams ParamsOf(const State& s) const;

  static constexpr int model_ = Model;
  static constexpr bool merged_ = Merged;
  static constexpr auto rates_ = double_curves::RatesOf<Model>();
  static constexpr int lag_index_ = double_curves::LagOf<Model>();
  static constexpr int terms_ = double_curves::TermCountOf<Model>();
  static constexpr int rate_count_ = static_cast<int>(rates_.size()) - (Merged ? 1 : 0);
  static constexpr int unknowns_ = rate_count_ + (lag_index_ != 0 ? 1 : 0);
  static constexpr bool absorption_ = Model >= 6;
  static constexpr bool infusion_model_ = double_curves::IsInfusion(Model);

  const FitWorkspace& data_;
  // Rows 1..PairCount, written before they are read.
  Residuals root_weights_, times_, concentrations_;
  // The sampling time of each exponent in Evaluate's order, and a block of eight beyond.
  std::array<double, kMaxPoints * kExps + 8> exponent_times_;
  std::array<Residuals, kMaxUnknowns> jacobian_;
};

template <int Model, bool Merged>
void ProjectedLm<Model, Merged>::Evaluate(State& s) const {
  s.Wss = HUGE_VAL;
  for (int k = 0; k < rate_count_; ++k) s.Rate[k] = std::exp(s.X[k]);
  s.Lag = lag_index_ != 0 ? s.X[rate_count_] : 0;
  const double infusion = data_.InfusionTime;
  constexpr bool absorption = absorption_;
  constexpr bool infusion_model = infusion_model_;
  std::array<Terms, kMaxTerms> g{};
  Terms h{};
  static_assert(infusion_model || kExps == rate_count_);
  alignas(64) std::array<double, kMaxPoints * kExps + 8> x;
  if constexpr (!infusion_model) {
    if (kEightLanes) {
      ExponentsInLanes(s, x.data());
    } else {
      for (int i = 1; i <= data_.PairCount; ++i) {
        const double time = absorption ? times_[i] - s.Lag : times_[i];
        for (int k = 0; k < rate_count_; ++k)
          x[(i - 1) * kExps + k] = absorption && time < 0 ? 0.0 : -s.Rate[k] * time;
      }
    }
    double_exp::ExpEach(x.data(), x.data(), data_.PairCount * kExps);
  }
  for (int i = 1; i <= data_.PairCount; ++i) {
    const double t = times_[i];
    const double tau = t - s.Lag;
    // The point's terms in registers, then stored: the sums below read them from here, not
    // back from the stores (a wide load of values just stored one by one waits for them).
    Terms b{};
    Unknowns e{};
    const double* exps = &x[(i - 1) * kExps];
    if (absorption) {
      if (tau < 0) {
        s.B[i] = b;
        s.E[i] = e;
        continue;
      }
      // The absorption rate is the last of the rates.
      e[rate_count_ - 1] = exps[rate_count_ - 1];
      for (int k = 0; k < terms_; ++k) {
        e[k] = exps[k];
        b[k] = e[k] - e[rate_count_ - 1];
      }
    } else if (infusion_model) {
      for (int k = 0; k < terms_; ++k)
        formulas::InfusionGradient<double>(1.0, s.Rate[k], t, infusion, b[k], e[k]);
    } else if (merged_) {
      e[0] = exps[0];
      b[0] = e[0];
      b[1] = t * e[0];
      if (terms_ == 3) b[2] = e[1] = exps[1];
    } else {
      for (int k = 0; k < terms_; ++k) b[k] = e[k] = exps[k];
    }
    s.B[i] = b;
    s.E[i] = e;
    const double w = data_.Weights[i];
    for (int k = 0; k < terms_; ++k) {
      const double wk = w * b[k];
      h[k] += wk * concentrations_[i];
      for (int l = k; l < terms_; ++l) g[k][l] += wk * b[l];
    }
  }
  // Cholesky of the Gram matrix; a term that nearly repeats another cannot be solved for.
  auto& m = s.Cholesky;
  for (int k = 0; k < terms_; ++k) {
    for (int l = 0; l <= k; ++l) {
      double v = g[l][k];
      for (int q = 0; q < l; ++q) v -= m[k][q] * m[l][q];
      if (k == l) {
        if (!(v > 1e-13 * g[k][k]) || !(g[k][k] > 0)) return;
        m[k][k] = std::sqrt(v);
      } else {
        m[k][l] = v / m[l][l];
      }
    }
  }
  Terms y{};
  for (int k = 0; k < terms_; ++k) {
    double v = h[k];
    for (int q = 0; q < k; ++q) v -= m[k][q] * y[q];
    y[k] = v / m[k][k];
  }
  Terms& c = s.Coefficients;
  for (int k = terms_ - 1; k >= 0; --k) {
    double v = y[k];
    for (int q = k + 1; q < terms_; ++q) v -= m[q][k] * c[q];
    c[k] = v / m[k][k];
  }
  double wss = 0;
  for (int i = 1; i <= data_.PairCount; ++i) {
    double f = 0;
    for (int k = 0; k < terms_; ++k) f += c[k] * s.B[i][k];
    s.R[i] = root_weights_[i] * (concentrations_[i] - f);
    wss += s.R[i] * s.R[i];
  }
  if (std::isfinite(wss)) s.Wss = wss;
}

#if FELK_X86_LANES
template <int Model, bool Merged>
__attribute__((target("avx512f"))) void ProjectedLm<Model, Merged>::ExponentsInLanes(
    const State& s, double* x) const {
  if constexpr (!infusion_model_) {
    double negated[8] = {};
    for (int k = 0; k < rate_count_; ++k) negated[k] = -s.Rate[k];
    const __m512d rate = _mm512_setr_pd(negated[0], negated[1], negated[2], negated[3], negated[4],
                                        negated[5], negated[6], negated[7]);
    const __m512d lag = _mm512_set1_pd(s.Lag);
    for (int f = 0; f < data_.PairCount * kExps; f += 8) {
      __m512d time = _mm512_loadu_pd(&exponent_times_[static_cast<std::size_t>(f)]);
      __mmask8 before_lag = 0;
      if constexpr (absorption_) {
        time = _mm512_sub_pd(time, lag);
        before_lag = _mm512_cmp_pd_mask(time, _mm512_setzero_pd(), _CMP_LT_OQ);
      }
      // Lane l takes rate (f + l) mod kExps.
      alignas(64) static constexpr auto kRates = [] {
        std::array<long long, kMaxPoints * kExps + 8> rates{};
        for (std::size_t g = 0; g < rates.size(); ++g) rates[g] = static_cast<long long>(g % kExps);
        return rates;
      }();
      const __m512i which = _mm512_load_si512(&kRates[static_cast<std::size_t>(f)]);
      const __m512d exponent = _mm512_mul_pd(_mm512_permutexvar_pd(which, rate), time);
      _mm512_store_pd(x + f, _mm512_mask_mov_pd(exponent, before_lag, _mm512_setzero_pd()));
    }
  }
}
#else
template <int Model, bool Merged>
void ProjectedLm<Model, Merged>::ExponentsInLanes(const State&, double*) const {}
#endif

template <int Model, bool Merged>
void ProjectedLm<Model, Merged>::BuildJacobian(const State& s) {
  constexpr bool absorption = absorption_;
  constexpr bool infusion_model = infusion_model_;
  constexpr int ka = rate_count_ - 1;
  const Terms& c = s.Coefficients;
  double coefficient_sum = 0;
  for (int k = 0; k < terms_; ++k) coefficient_sum += c[k];
  for (int j = 0; j < unknowns_; ++j) {
    Residuals& v = jacobian_[j];
    // v: the weighted derivative of the curve in unknown j at fixed coefficients.
    for (int i = 1; i <= data_.PairCount; ++i) {
      const double tau = times_[i] - s.Lag;
      const Unknowns& e = s.E[i];
      double dv = 0;
      if (absorption) {
        if (tau >= 0) {
          if (j < terms_) {
            dv = -c[j] * s.Rate[j] * tau * e[j];
          } else if (j == ka) {
            dv = coefficient_sum * s.Rate[ka] * tau * e[ka];
          } else {  // the lag time
            for (int k = 0; k < terms_; ++k) dv += c[k] * (s.Rate[k] * e[k] - s.Rate[ka] * e[ka]);
          }
        }
      } else if (infusion_model) {
        dv = c[j] * s.Rate[j] * e[j];
      } else if (merged_) {
        const double t = times_[i];
        dv = j == 0 ? -s.Rate[0] * t * e[0] * (c[0] + c[1] * t) : -c[2] * s.Rate[1] * t * e[1];
      } else {
        dv = -c[j] * s.Rate[j] * times_[i] * e[j];
      }
      v[i] = root_weights_[i] * dv;
    }
  }
  // Each column less its projection onto the weighted terms: G z = Phi' W^(1/2) v. The sums of
  // every column run side by side, each over the points in order.
  std::array<Terms, kMaxUnknowns> u{}, z{};
  for (int i = 1; i <= data_.PairCount; ++i)
    for (int j = 0; j < unknowns_; ++j)
      for (int k = 0; k < terms_; ++k) u[j][k] += root_weights_[i] * s.B[i][k] * jacobian_[j][i];
  for (int j = 0; j < unknowns_; ++j) {
    Terms y{};
    SolveByCholesky(s.Cholesky, terms_, u[j], y, z[j]);
  }
  for (int i = 1; i <= data_.PairCount; ++i) {
    for (int j = 0; j < unknowns_; ++j) {
      double f = 0;
      for (int k = 0; k < terms_; ++k) f += s.B[i][k] * z[j][k];
      jacobian_[j][i] = root_weights_[i] * f - jacobian_[j][i];
    }
  }
}

template <int Model, bool Merged>
DoubleParams ProjectedLm<Model, Merged>::ParamsOf(const State& s) const {
  DoubleParams p{};
  if (merged_) {
    // C e^(-r t) + D t e^(-r t) is to first order A e^(-alpha t) + B e^(-r t) with
    // alpha = r (1 + d), A = -D / (r d), B = C - A.
    const double r = s.Rate[0];
    const double a = -s.Coefficients[1] / (r * kMergedSpread);
    p[1] = a;
    p[2] = r * (1 + kMergedSpread);
    p[3] = s.Coefficients[0] - a;
    p[4] = r;
    if (terms_ == 3) {
      p[5] = s.Coefficients[2];
      p[6] = s.Rate[1];
    }
    return p;
  }
  for (int k = 0; k < rate_count_; ++k) p[rates_[k]] = s.Rate[k];
  if (lag_index_ != 0) p[lag_index_] = s.Lag;
  // The coefficients stand before their rates: P(1), P(3), P(5) of the sums, P(1) and P(3) of
  // the absorption models.
  for (int k = 0; k < terms_; ++k) p[1 + 2 * k] = s.Coefficients[k];
  return p;
}

template <int Model, bool Merged>
DoubleFit ProjectedLm<Model, Merged>::Run(const ParamArray& start, int iteration_limit) {
  DoubleFit fit;
  fit.ModelNo = model_;
  fit.ParamCount = ModelParamCount(model_, data_.RouteCode);
  if (unknowns_ == 0) return fit;
  const double smallest_rate = 1e-4 / std::max(double(data_.Times[data_.PairCount]), 1e-30);
  // Merged: the two closest rates of the start as their geometric mean, then the other.
  std::array<float, kMaxUnknowns> rates{};
  for (int k = 0; k < static_cast<int>(rates_.size()); ++k) rates[k] = start[rates_[k]];
  if (merged_) {
    std::array<float, kMaxUnknowns> sorted = rates;
    const int n = static_cast<int>(rates_.size());
    for (int a = 1; a < n; ++a)
      for (int b = a; b > 0 && sorted[b] < sorted[b - 1]; --b) std::swap(sorted[b], sorted[b - 1]);
    int pair = 0;  // sorted[pair] and sorted[pair + 1] are closest in ratio
    if (rates_.size() == 3 && sorted[2] * sorted[0] < sorted[1] * sorted[1]) pair = 1;
    rates[0] = std::sqrt(std::max(sorted[pair], 0.0f) * std::max(sorted[pair + 1], 0.0f));
    if (rates_.size() == 3) rates[1] = sorted[pair == 0 ? 2 : 0];
  }
  // The accepted point and the trial point; a step swaps their roles.
  std::array<State, 2> states;
  int current = 0;
  Unknowns& x0 = states[0].X;
  for (int k = 0; k < rate_count_; ++k) {
    const double rate = rates[k];
    if (!std::isfinite(rate)) return fit;
    x0[k] = std::log(std::max(rate, smallest_rate));
  }
  if (lag_index_ != 0) x0[rate_count_] = std::max(double(start[lag_index_]), 0.0);
  Evaluate(states[0]);
  if (!std::isfinite(states[0].Wss)) return fit;

  double lambda = kFirstLambda;
  int iterations = 0;
  while (iterations < iteration_limit && states[current].Wss > 0) {
    ++iterations;
    const State& s = states[current];
    BuildJacobian(s);
    // Normal equations of the step: (J'J + lambda diag) d = -J'r.
    // Every sum side by side, each over the points in order.
    std::array<Unknowns, kMaxUnknowns> a{};
    Unknowns gradient{};
    for (int i = 1; i <= data_.PairCount; ++i) {
      for (int j = 0; j < unknowns_; ++j) {
        gradient[j] -= jacobian_[j][i] * s.R[i];
        for (int l = j; l < unknowns_; ++l) a[j][l] += jacobian_[j][i] * jacobian_[l][i];
      }
    }
    for (int j = 0; j < unknowns_; ++j)
      for (int l = j + 1; l < unknowns_; ++l) a[l][j] = a[j][l];
    double largest = 0;
    for (int j = 0; j < unknowns_; ++j) largest = std::max(largest, a[j][j]);
    if (!(largest > 0)) break;
    State& trial = states[1 - current];
    bool accepted = false;
    while (!accepted && lambda <= kLargestLambda) {
      std::array<Unknowns, kMaxUnknowns> m{};
      bool solved = true;
      for (int j = 0; j < unknowns_ && solved; ++j) {
        for (int l = 0; l <= j; ++l) {
          double v = a[j][l];
          if (j == l) v += lambda * std::max(a[j][j], largest * 1e-12);
          for (int q = 0; q < l; ++q) v -= m[j][q] * m[l][q];
          if (j == l) {
            if (!(v > 0)) {
              solved = false;
              break;
            }
            m[j][j] = std::sqrt(v);
          } else {
            m[j][l] = v / m[l][l];
          }
        }
      }
      if (solved) {
        Unknowns y{}, d{};
        SolveByCholesky(m, unknowns_, gradient, y, d);
        for (int j = 0; j < unknowns_; ++j)
          trial.X[j] = s.X[j] + (j < rate_count_ ? std::clamp(d[j], -kLargestLogStep, kLargestLogStep) : d[j]);
        if (lag_index_ != 0) trial.X[rate_count_] = std::max(trial.X[rate_count_], 0.0);
        Evaluate(trial);
        accepted = trial.Wss < s.Wss;
      }
      if (!accepted) lambda *= 10;
    }
    if (!accepted) break;
    lambda = std::max(lambda / 10, 1e-12);
    const double drop = s.Wss - trial.Wss;
    current = 1 - current;
    if (drop <= kRelativeWssTolerance * (trial.Wss + drop)) break;
  }
  fit.Ok = true;
  fit.Params = ParamsOf(states[current]);
  fit.Wss = states[current].Wss;
  fit.Iterations = iterations;
  return fit;
}

}  // namespace

DoubleFit FitProjected(const FitWorkspace& data, int model_no, const ParamArray& start,
                       int iteration_limit) {
  switch (model_no) {
    case 1: return ProjectedLm<1, false>(data).Run(start, iteration_limit);
    case 2: return ProjectedLm<2, false>(data).Run(start, iteration_limit);
    case 3: return ProjectedLm<3, false>(data).Run(start, iteration_limit);
    case 4: return ProjectedLm<4, false>(data).Run(start, iteration_limit);
    case 5: return ProjectedLm<5, false>(data).Run(start, iteration_limit);
    case 6: return ProjectedLm<6, false>(data).Run(start, iteration_limit);
    case 7: return ProjectedLm<7, false>(data).Run(start, iteration_limit);
    case 8: return ProjectedLm<8, false>(data).Run(start, iteration_limit);
    case 9: return ProjectedLm<9, false>(data).Run(start, iteration_limit);
    default: return {};
  }
}

namespace {

constexpr double kMergedGridFactor = 1.4142135623730951;
constexpr int kMergedGridLevels = 48;

// The sums over the points of one rate of the grid that the merged curve's normal equations
// take, and the weighted exponentials for those that pair it with another rate.
struct MergedGridLevel {
  std::array<double, kMaxPoints + 1> E{}, WE{}, WTE{};  // e^(-r t), w e^(-r t), w t e^(-r t)
  double EE = 0, TEE = 0, TTEE = 0, EC = 0, TEC = 0;     // sums of w e^2, w t e^2, w t^2 e^2, w e c, w t e c
};

// Wss of the merged curve (C + D t) e^(-r t) + E e^(-s t) with its coefficients solved, of
// grid levels r and s (cc: the weighted sum of the squared concentrations); infinite when the
// terms cannot be solved for.
double MergedGridWss(int points, const MergedGridLevel& r, const MergedGridLevel& s, double cc) {
  double cross = 0, t_cross = 0;
  for (int i = 1; i <= points; ++i) {
    cross += r.WE[i] * s.E[i];
    t_cross += r.WTE[i] * s.E[i];
  }
  const double g[3][3] = {{r.EE, r.TEE, cross}, {r.TEE, r.TTEE, t_cross}, {cross, t_cross, s.EE}};
  const double h[3] = {r.EC, r.TEC, s.EC};
  double m[3][3] = {};
  for (int k = 0; k < 3; ++k) {
    for (int l = 0; l <= k; ++l) {
      double v = g[l][k];
      for (int q = 0; q < l; ++q) v -= m[k][q] * m[l][q];
      if (k == l) {
        if (!(v > 1e-13 * g[k][k]) || !(g[k][k] > 0)) return HUGE_VAL;
        m[k][k] = std::sqrt(v);
      } else {
        m[k][l] = v / m[l][l];
      }
    }
  }
  // Wss = c'Wc - |L^-1 h|^2.
  double y[3] = {}, explained = 0;
  for (int k = 0; k < 3; ++k) {
    double v = h[k];
    for (int q = 0; q < k; ++q) v -= m[k][q] * y[q];
    y[k] = v / m[k][k];
    explained += y[k] * y[k];
  }
  return std::max(cc - explained, 0.0);
}

// The grid points looked at for distinct basins, best first.
constexpr std::size_t kMergedGridCandidates = 64;

}  // namespace

std::vector<ParamArray> MergedGridStarts(const FitWorkspace& data, int count) {
  std::vector<ParamArray> out;
  const double first = FirstPositiveTime(data), last = data.Times[data.PairCount];
  const int n = data.PairCount;
  if (!(first > 0) || !(last > first) || n < 4) return out;
  const double slowest = 0.1 / last, fastest = 100 / first;
  int levels = 0;
  std::array<double, kMergedGridLevels> rates{};
  for (double r = slowest; r <= fastest * 1.0001 && levels < kMergedGridLevels; r *= kMergedGridFactor) rates[levels++] = r;
  std::vector<MergedGridLevel> grid(static_cast<std::size_t>(levels));
  double cc = 0;
  for (int i = 1; i <= n; ++i) cc += double(data.Weights[i]) * data.Concentrations[i] * data.Concentrations[i];
  for (int k = 0; k < levels; ++k) {
    MergedGridLevel& level = grid[static_cast<std::size_t>(k)];
    for (int i = 1; i <= n; ++i) {
      const double t = data.Times[i], w = data.Weights[i], c = data.Concentrations[i];
      const double e = std::exp(-rates[k] * t);
      level.E[i] = e;
      level.WE[i] = w * e;
      level.WTE[i] = w * t * e;
      level.EE += w * e * e;
      level.TEE += w * t * e * e;
      level.TTEE += w * t * t * e * e;
      level.EC += w * e * c;
      level.TEC += w * t * e * c;
    }
  }
  struct Point {
    double Wss;
    int R, S;
  };
  std::vector<Point> points;
  points.reserve(static_cast<std::size_t>(levels * levels));
  for (int r = 0; r < levels; ++r)
    for (int s = 0; s < levels; ++s)
      if (s != r)
        points.push_back({MergedGridWss(n, grid[static_cast<std::size_t>(r)], grid[static_cast<std::size_t>(s)], cc), r, s});
  const auto looked_at = points.begin() + static_cast<std::ptrdiff_t>(std::min(points.size(), kMergedGridCandidates));
  std::partial_sort(points.begin(), looked_at, points.end(), [](const Point& a, const Point& b) { return a.Wss < b.Wss; });
  std::vector<Point> chosen;
  for (auto point = points.begin(); point != looked_at; ++point) {
    if (static_cast<int>(chosen.size()) >= count || !(point->Wss < HUGE_VAL)) break;
    bool apart = true;
    for (const Point& other : chosen) apart = apart && (std::abs(point->R - other.R) > 2 || std::abs(point->S - other.S) > 2);
    if (!apart) continue;
    chosen.push_back(*point);
    ParamArray start{};
    start[2] = start[4] = static_cast<float>(rates[point->R]);
    start[6] = static_cast<float>(rates[point->S]);
    const DoubleFit merged = FitProjectedMerged(data, 3, start);
    if (merged.Ok) out.push_back(ToFloatParams(merged.Params));
  }
  return out;
}

namespace {

// The best projected fit of `model` (1 or 2) to the samples after the first `skipped`.
DoubleFit FitToLaterSamples(const FitWorkspace& data, int model, int skipped) {
  constexpr int kLaterStarts = 2;
  FitWorkspace later = data;
  later.PairCount = data.PairCount - skipped;
  for (int i = 1; i <= later.PairCount; ++i) {
    later.Times[i] = data.Times[i + skipped];
    later.Concentrations[i] = data.Concentrations[i + skipped];
    later.Weights[i] = data.Weights[i + skipped];
  }
  DoubleFit best;
  for (const ParamArray& start : SeparableStarts(later, model, kLaterStarts)) {
    const DoubleFit fit = FitProjected(later, model, start);
    if (fit.Ok && (!best.Ok || fit.Wss < best.Wss)) best = fit;
  }
  return best;
}

}  // namespace

std::vector<ParamArray> FirstSampleTermStarts(const FitWorkspace& data) {
  // A term has fallen by e^(-10) at the next sample; of two, the faster is three times as fast.
  constexpr double kFallenByNextSample = 10;
  constexpr double kFasterTerm = 3;
  std::vector<ParamArray> out;
  for (int skipped = 1; skipped <= 2; ++skipped) {
    if (data.PairCount < skipped + 4 || !(data.Times[skipped + 1] > data.Times[skipped])) continue;
    const int smaller = 3 - skipped;
    const DoubleFit fit = FitToLaterSamples(data, smaller, skipped);
    if (!fit.Ok) continue;
    const DoubleParams& p = fit.Params;
    double slowest_fast = 0;
    for (int j = 2; j <= 2 * smaller; j += 2) slowest_fast = std::max(slowest_fast, p[j]);
    // What the later samples' curve leaves at the skipped ones.
    double left[3] = {};
    for (int i = 1; i <= skipped; ++i) {
      left[i] = data.Concentrations[i];
      for (int j = 1; j < 2 * smaller; j += 2) left[i] -= p[j] * std::exp(-p[j + 1] * data.Times[i]);
    }
    ParamArray start = ToFloatParams(p);
    // The last skipped sample's term, gone by the next sample; then the first's, faster.
    const double t_last = data.Times[skipped], t_next = data.Times[skipped + 1];
    const double rate = kFallenByNextSample / (t_next - t_last);
    if (!(rate > kFasterTerm * slowest_fast)) continue;
    const double c_last = left[skipped] * std::exp(rate * t_last);
    int slot = 2 * smaller + 1;
    start[slot] = static_cast<float>(c_last);
    start[slot + 1] = static_cast<float>(rate);
    if (skipped == 2) {
      const double t1 = data.Times[1];
      const double faster = std::max(kFallenByNextSample / (t_last - t1), kFasterTerm * rate);
      const double c_first = (left[1] - c_last * std::exp(-rate * t1)) * std::exp(faster * t1);
      slot += 2;
      start[slot] = static_cast<float>(c_first);
      start[slot + 1] = static_cast<float>(faster);
    }
    bool usable = true;
    for (int j = 1; j <= 6; ++j) usable = usable && std::isfinite(start[j]) && std::fabs(start[j]) < 1e30f;
    if (usable) out.push_back(start);
  }
  return out;
}

DoubleFit FitProjectedMerged(const FitWorkspace& data, int model_no, const ParamArray& start,
                             int iteration_limit) {
  // Two rates of an i.v. sum of exponentials merged: models with two or three compartments.
  switch (model_no) {
    case 2: return ProjectedLm<2, true>(data).Run(start, iteration_limit);
    case 3: return ProjectedLm<3, true>(data).Run(start, iteration_limit);
    default: return {};
  }
}

}  // namespace felk
