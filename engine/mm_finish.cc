#include "engine/mm_finish.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/fit_statistics.h"
#include "engine/michaelis_menten.h"
#include "engine/mm_starts.h"
#include "engine/normal_equations.h"

namespace felk {
namespace {

using Vector = std::array<double, kMaxParams + 1>;
using Matrix = std::array<Vector, kMaxParams + 1>;

// Relative step of the central differences on ln P: wide enough that the step control's
// discrete choices hardly show in the derivative.
constexpr double kDifferenceStep = 1e-4;
constexpr double kRelativeWssTolerance = 1e-10;
// No step moves a parameter by more than this factor.
constexpr double kLargestLogStep = 2.5;
// Every start is screened by a few iterations, the best few explored further, and the best of
// those fitted to the end.
constexpr int kScreeningIterations = 20;
constexpr std::size_t kContinued = 3;
constexpr int kExplorationIterations = 40;
constexpr int kFinalIterations = 200;
constexpr std::size_t kFallbackStartsTried = 16;
// A smaller Wss by this share outweighs the standard errors of the fitter's result.
constexpr double kMaterialGain = 1e-3;

// Km beyond these multiples of Cmax changes the curve no more than rounding does: the limits
// of elimination at constant rate (Km -> 0) and of linear elimination (Km -> infinity).
constexpr double kSmallestKmOverCmax = 1e-6;
constexpr double kLargestKmOverCmax = 1e6;
// Ka beyond this over t(1) has finished the absorption before the first sample.
constexpr double kFastestKaTimesFirstSample = 1e3;

class Objective {
 public:
  explicit Objective(const FitWorkspace& ws) : ws_(ws), n_(ws.ParamCount) {
    double cmax = 0;
    for (int i = 1; i <= ws.PairCount; ++i) cmax = std::max(cmax, double(ws.Concentrations[i]));
    const double t1 = ws.PairCount > 0 ? ws.Times[1] : 0;
    lower_.fill(-HUGE_VAL);
    upper_.fill(HUGE_VAL);
    if (cmax > 0) {
      lower_[2] = std::log(kSmallestKmOverCmax * cmax);
      upper_[2] = std::log(kLargestKmOverCmax * cmax);
    }
    if (t1 > 0) upper_[4] = std::log(kFastestKaTimesFirstSample / t1);
  }

  int Count() const { return n_; }

  // theta held inside the bounds of ln Km and ln Ka.
  void Clamp(Vector& theta) const {
    for (int j = 1; j <= n_; ++j) theta[j] = std::clamp(theta[j], lower_[j], upper_[j]);
  }

  // Predicted concentrations at exp(theta); false when the integration fails.
  bool Curve(const Vector& theta, std::array<double, kMaxPoints>& conc) const {
    BasicMmSystem<double> system = BasicMmSystem<double>::FromWorkspace(ws_);
    for (int j = 1; j <= n_; ++j) {
      system.Q[static_cast<std::size_t>(j)] = std::exp(theta[static_cast<std::size_t>(j)]);
      if (!std::isfinite(system.Q[static_cast<std::size_t>(j)])) return false;
    }
    const int points = ws_.PairCount;
    if (!MichaelisMentenCurve(system, ws_.InitialAmount,
                              std::span<const float>(ws_.Times.data() + 1, points),
                              std::span<double>(conc.data(), points)))
      return false;
    for (int i = 0; i < points; ++i)
      if (!std::isfinite(conc[static_cast<std::size_t>(i)])) return false;
    return true;
  }

  // Weighted residuals sqrt(w) (c - f); false when the curve fails.
  bool Residuals(const Vector& theta, std::array<double, kMaxPoints>& r, double& wss) const {
    std::array<double, kMaxPoints> conc{};
    if (!Curve(theta, conc)) return false;
    wss = 0;
    for (int i = 1; i <= ws_.PairCount; ++i) {
      const std::size_t k = static_cast<std::size_t>(i - 1);
      const double w = ws_.Weights[i];
      r[k] = std::sqrt(w) * (ws_.Concentrations[i] - conc[k]);
      wss += r[k] * r[k];
    }
    return std::isfinite(wss);
  }

  int Points() const { return ws_.PairCount; }

 private:
  const FitWorkspace& ws_;
  int n_;
  Vector lower_{}, upper_{};
};

// Solves (A + lambda diag(A)) x = g by Cholesky; false when not positive definite.
bool SolveDamped(const Matrix& a, const Vector& g, double lambda, int n, Vector& x) {
  // A parameter without influence has a zero diagonal; a trace-sized floor keeps it solvable.
  double largest = 0;
  for (int i = 1; i <= n; ++i) largest = std::max(largest, a[i][i]);
  Matrix l{};
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= i; ++j) {
      double sum = a[i][j] + (i == j ? lambda * std::max(a[i][i], 1e-12 * largest) : 0);
      for (int k = 1; k < j; ++k) sum -= l[i][k] * l[j][k];
      if (i == j) {
        if (!(sum > 0)) return false;
        l[i][i] = std::sqrt(sum);
      } else {
        l[i][j] = sum / l[j][j];
      }
    }
  }
  Vector y{};
  for (int i = 1; i <= n; ++i) {
    double sum = g[i];
    for (int k = 1; k < i; ++k) sum -= l[i][k] * y[k];
    y[i] = sum / l[i][i];
  }
  for (int i = n; i >= 1; --i) {
    double sum = y[i];
    for (int k = i + 1; k <= n; ++k) sum -= l[k][i] * x[k];
    x[i] = sum / l[i][i];
  }
  return true;
}

MmDoubleFit FitFrom(const Objective& f, Vector theta, int iteration_limit) {
  MmDoubleFit out;
  const int n = f.Count(), m = f.Points();
  std::array<double, kMaxPoints> r{}, trial_r{};
  double wss = 0;
  f.Clamp(theta);
  if (!f.Residuals(theta, r, wss)) return out;
  double lambda = 1e-3;
  for (int iteration = 0; iteration < iteration_limit; ++iteration) {
    // Jacobian of the weighted residuals by central differences on ln P.
    std::array<Vector, kMaxPoints> jac{};
    bool ok = true;
    for (int j = 1; j <= n && ok; ++j) {
      Vector up = theta, down = theta;
      up[j] += kDifferenceStep;
      down[j] -= kDifferenceStep;
      std::array<double, kMaxPoints> ru{}, rd{};
      double wu = 0, wd = 0;
      ok = f.Residuals(up, ru, wu) && f.Residuals(down, rd, wd);
      for (int i = 0; i < m && ok; ++i)
        jac[static_cast<std::size_t>(i)][j] = (ru[i] - rd[i]) / (2 * kDifferenceStep);
    }
    if (!ok) break;
    Matrix a{};
    Vector g{};
    for (int i = 0; i < m; ++i) {
      const Vector& row = jac[static_cast<std::size_t>(i)];
      for (int j = 1; j <= n; ++j) {
        g[j] += row[j] * r[i];  // g = J^T r; the step -(A + lambda diag(A))^-1 g goes downhill
        for (int k = 1; k <= j; ++k) a[j][k] += row[j] * row[k];
      }
    }
    for (int j = 1; j <= n; ++j)
      for (int k = j + 1; k <= n; ++k) a[j][k] = a[k][j];
    bool accepted = false;
    double new_wss = 0;
    while (lambda < 1e12) {
      Vector step{};
      if (SolveDamped(a, g, lambda, n, step)) {
        double largest = 0;
        for (int j = 1; j <= n; ++j) largest = std::max(largest, std::fabs(step[j]));
        const double cut = largest > kLargestLogStep ? kLargestLogStep / largest : 1;
        Vector trial = theta;
        for (int j = 1; j <= n; ++j) trial[j] -= cut * step[j];
        f.Clamp(trial);
        if (f.Residuals(trial, trial_r, new_wss) && new_wss < wss) {
          theta = trial;
          r = trial_r;
          accepted = true;
          lambda = std::max(lambda / 10, 1e-12);
          break;
        }
      }
      lambda *= 10;
    }
    if (!accepted) break;
    const double gain = wss - new_wss;
    wss = new_wss;
    if (gain <= kRelativeWssTolerance * wss) break;
  }
  out.Ok = true;
  out.Wss = wss;
  for (int j = 1; j <= n; ++j) out.Params[static_cast<std::size_t>(j)] = std::exp(theta[j]);
  return out;
}

Vector LogOf(const ParamArray& p, int n) {
  Vector theta{};
  for (int j = 1; j <= n; ++j) theta[static_cast<std::size_t>(j)] = std::log(p[j]);
  return theta;
}

ParamArray FloatOf(const MmDoubleFit& fit, int n) {
  ParamArray p{};
  for (int j = 1; j <= n; ++j) p[j] = static_cast<float>(fit.Params[static_cast<std::size_t>(j)]);
  return p;
}

}  // namespace

MmDoubleFit FitMmInDouble(const FitWorkspace& ws, const ParamArray& start, int iteration_limit) {
  if (!MmParamsPossible(start, ws.ParamCount)) return {};
  const Objective f(ws);
  return FitFrom(f, LogOf(start, ws.ParamCount), iteration_limit);
}

MmFinishOutcome FinishMichaelisMentenFit(FitWorkspace& ws, const ParamArray& estimate,
                                         bool fitted) {
  const int n = ws.ParamCount;
  // A fitter's result whose statistics cannot be computed (parameters run far out) is no fit.
  if (fitted) {
    FitWorkspace checked = ws;
    fitted = MmParamsPossible(ws.Params, n) && FitStatistics(checked) == FitOutcome::Finished;
  }
  std::vector<ParamArray> starts;
  if (fitted && MmParamsPossible(ws.Params, n)) starts.push_back(ws.Params);
  if (MmParamsPossible(estimate, n)) starts.push_back(estimate);
  const std::vector<ParamArray> fallback = MmFallbackStarts(ws);
  for (std::size_t k = 0; k < fallback.size() && k < kFallbackStartsTried; ++k)
    starts.push_back(fallback[k]);

  // Every start a few iterations, the most promising further, the best of them to the end.
  const Objective f(ws);
  std::vector<MmDoubleFit> screened;
  for (const ParamArray& start : starts) {
    const MmDoubleFit fit = FitFrom(f, LogOf(start, n), kScreeningIterations);
    if (fit.Ok) screened.push_back(fit);
  }
  std::stable_sort(screened.begin(), screened.end(),
                   [](const MmDoubleFit& a, const MmDoubleFit& b) { return a.Wss < b.Wss; });
  MmDoubleFit best;
  for (std::size_t k = 0; k < screened.size() && k < kContinued; ++k) {
    MmDoubleFit fit = FitFrom(f, LogOf(FloatOf(screened[k], n), n), kExplorationIterations);
    if (!fit.Ok || fit.Wss > screened[k].Wss) fit = screened[k];
    if (!best.Ok || fit.Wss < best.Wss) best = fit;
  }
  if (!best.Ok) return MmFinishOutcome::Kept;
  const MmDoubleFit final_fit = FitFrom(f, LogOf(FloatOf(best, n), n), kFinalIterations);
  if (final_fit.Ok && final_fit.Wss <= best.Wss) best = final_fit;

  FitWorkspace trial = ws;
  trial.Params = FloatOf(best, n);
  if (!PredictNonlinear(trial) || !std::isfinite(trial.Wss)) return MmFinishOutcome::Kept;
  if (fitted && !(trial.Wss < ws.Wss)) return MmFinishOutcome::Kept;
  if (RefreshMatrices(trial)) {
    trial.LastFitter = FitterKind::Marquardt;
  } else if (fitted && ws.LastFitter != FitterKind::Simplex &&
             !(trial.Wss < (1 - kMaterialGain) * ws.Wss)) {
    // Standard errors cannot be had there and the gain is slight: the fitter's own result with
    // its matrices stands.
    return MmFinishOutcome::Kept;
  } else {
    // At a limit (Km running to 0 or to infinity) single precision cannot invert the normal
    // matrix: the better fit is stored without standard errors, as a Simplex fit is.
    trial.LastFitter = FitterKind::Simplex;
  }
  FitWorkspace checked = trial;
  if (FitStatistics(checked) != FitOutcome::Finished) return MmFinishOutcome::Kept;
  ws = trial;
  return MmFinishOutcome::Improved;
}

}  // namespace felk
