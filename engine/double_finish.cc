#include "engine/double_finish.h"

#include <algorithm>
#include <cmath>

#include "engine/model_domain.h"
#include "engine/model_formulas.h"
#include "engine/models.h"

namespace felk {
namespace {

using Matrix = std::array<std::array<double, kMaxParams + 1>, kMaxParams + 1>;

constexpr double kFirstLambda = 1e-3;
constexpr double kSmallestLambda = 1e-12;
constexpr double kLargestLambda = 1e12;  // past this no step lowers Wss: the fit has ended

// N: the model's parameter count, fixed at compile time so that the small loops over the
// parameters unroll.
template <int N>
class DoubleLm {
 public:
  DoubleLm(const FitWorkspace& data, int model_no, const DoubleFitOptions& options)
      : data_(data), model_(model_no), options_(options), row_(FindModel(model_no)) {}

  DoubleFit Run(const DoubleParams& start);

 private:
  bool Guarded(const DoubleParams& p);
  // Residuals, Jacobian and Wss of p. Left uninitialised: Evaluate writes every element that
  // is read (rows 1..PairCount, columns 1..n) before it is read, and a fit starts many times.
  struct Point {
    std::array<double, kMaxPoints + 1> Residuals;
    std::array<DoubleParams, kMaxPoints + 1> Jacobian;
  };
  double Evaluate(const DoubleParams& p, Point& point) const;
  // Normal equations at the point last evaluated with its Jacobian.
  void BuildNormal();
  bool SolveDamped(double lambda, DoubleParams& delta) const;
  // 2 delta' g - delta' A delta: the drop in Wss that the linearised curve predicts.
  double PredictedDrop(const DoubleParams& delta) const;

  const FitWorkspace& data_;
  const int model_;
  static constexpr int n_ = N;
  const DoubleFitOptions& options_;
  const ModelRow* row_;
  // The accepted point and the trial point; a step swaps their roles.
  std::array<Point, 2> points_;
  int current_ = 0;
  Matrix normal_{};
  DoubleParams gradient_{};
};

template <int N>
bool DoubleLm<N>::Guarded(const DoubleParams& p) {
  for (int j = 1; j <= n_; ++j)
    if (!std::isfinite(p[j])) return true;
  if (!InModelDomain(data_, model_, p)) return true;
  return ExponentOverflows(*row_, data_.Times[1], data_.Times[data_.PairCount], ToFloatParams(p));
}

template <int N>
double DoubleLm<N>::Evaluate(const DoubleParams& p, Point& point) const {
  const double infusion = data_.InfusionTime;
  double wss = 0;
  for (int i = 1; i <= data_.PairCount; ++i) {
    DoubleParams& row = point.Jacobian[i];
    formulas::UnclippedGradient<double>(model_, p, double(data_.Times[i]), infusion, row);
    const double f = formulas::ConcentrationFromGradient<double>(model_, p, row);
    // The clipped curve is flat in every parameter.
    if (f < 0) row.fill(0);
    const double r = data_.Concentrations[i] - (f < 0 ? 0.0 : f);
    point.Residuals[i] = r;
    wss += r * r * data_.Weights[i];
  }
  return wss;
}

template <int N>
void DoubleLm<N>::BuildNormal() {
  for (int j = 1; j <= n_; ++j) {
    gradient_[j] = 0;
    for (int l = 1; l <= n_; ++l) normal_[j][l] = 0;
  }
  for (int i = 1; i <= data_.PairCount; ++i) {
    const double w = data_.Weights[i];
    const Point& point = points_[static_cast<std::size_t>(current_)];
    const DoubleParams& row = point.Jacobian[i];
    for (int j = 1; j <= n_; ++j) {
      const double wj = w * row[j];
      gradient_[j] += wj * point.Residuals[i];
      for (int l = j; l <= n_; ++l) normal_[j][l] += wj * row[l];
    }
  }
  for (int j = 1; j <= n_; ++j)
    for (int l = 1; l < j; ++l) normal_[j][l] = normal_[l][j];
}

// (A + lambda diag(A)) delta = g by Cholesky; a parameter the curve does not depend on (a zero
// diagonal) keeps its value.
template <int N>
bool DoubleLm<N>::SolveDamped(double lambda, DoubleParams& delta) const {
  Matrix m{};
  double largest = 0;
  for (int j = 1; j <= n_; ++j) largest = std::max(largest, normal_[j][j]);
  if (!(largest > 0)) return false;
  for (int j = 1; j <= n_; ++j) {
    for (int l = 1; l <= n_; ++l) m[j][l] = normal_[j][l];
    const double diagonal = std::max(normal_[j][j], largest * 1e-15);
    m[j][j] = normal_[j][j] + lambda * diagonal + (normal_[j][j] > 0 ? 0 : diagonal);
  }
  for (int j = 1; j <= n_; ++j) {
    for (int k = 1; k < j; ++k) m[j][j] -= m[j][k] * m[j][k];
    if (!(m[j][j] > 0)) return false;
    m[j][j] = std::sqrt(m[j][j]);
    for (int i = j + 1; i <= n_; ++i) {
      for (int k = 1; k < j; ++k) m[i][j] -= m[i][k] * m[j][k];
      m[i][j] /= m[j][j];
    }
  }
  DoubleParams y{};
  for (int j = 1; j <= n_; ++j) {
    double s = gradient_[j];
    for (int k = 1; k < j; ++k) s -= m[j][k] * y[k];
    y[j] = s / m[j][j];
  }
  for (int j = n_; j >= 1; --j) {
    double s = y[j];
    for (int k = j + 1; k <= n_; ++k) s -= m[k][j] * delta[k];
    delta[j] = s / m[j][j];
  }
  return true;
}

template <int N>
double DoubleLm<N>::PredictedDrop(const DoubleParams& delta) const {
  double drop = 0;
  for (int j = 1; j <= n_; ++j) {
    double a_delta = 0;
    for (int l = 1; l <= n_; ++l) a_delta += normal_[j][l] * delta[l];
    drop += delta[j] * (2 * gradient_[j] - a_delta);
  }
  return drop;
}

template <int N>
DoubleFit DoubleLm<N>::Run(const DoubleParams& start) {
  DoubleFit fit;
  fit.ModelNo = model_;
  fit.ParamCount = n_;
  DoubleParams p{};
  for (int j = 1; j <= n_; ++j) p[j] = start[j];
  if (!IsLinearModel(model_)) return fit;
  // A start outside the domain begins at its nearest edge: a small positive rate, lag time 0.
  const double smallest_rate = 1e-4 / std::max(double(data_.Times[data_.PairCount]), 1e-30);
  for (int j : RateIndices(model_)) p[j] = std::max(p[j], smallest_rate);
  if (LagIndex(model_) != 0) p[LagIndex(model_)] = std::max(p[LagIndex(model_)], 0.0);
  PullLagBack(data_, model_, p);
  if (Guarded(p)) return fit;
  double wss = Evaluate(p, points_[static_cast<std::size_t>(current_)]);
  if (!std::isfinite(wss)) return fit;
  double lambda = kFirstLambda;
  int iterations = 0;
  while (iterations < options_.IterationLimit && wss > 0) {
    BuildNormal();
    // Stationary: every column of J is orthogonal to the weighted residuals.
    double scaled_gradient = 0;
    for (int j = 1; j <= n_; ++j) {
      if (normal_[j][j] > 0)
        scaled_gradient =
            std::max(scaled_gradient, std::fabs(gradient_[j]) / std::sqrt(normal_[j][j] * wss));
    }
    if (scaled_gradient < options_.ScaledGradientTolerance) break;
    ++iterations;
    bool accepted = false;
    double trial_wss = 0;
    DoubleParams trial{};
    bool ended = false;
    while (!accepted && !ended && lambda <= kLargestLambda) {
      DoubleParams delta{};
      if (SolveDamped(lambda, delta)) {
        // A step whose linear model lowers Wss by less than the tolerance ends the fit: a
        // larger damping only shortens it, and an accepted step would end the fit as well.
        if (PredictedDrop(delta) <= options_.RelativeWssTolerance * wss) {
          ended = true;
          break;
        }
        for (int j = 1; j <= n_; ++j) trial[j] = p[j] + delta[j];
        if (!Guarded(trial)) {
          trial_wss = Evaluate(trial, points_[static_cast<std::size_t>(1 - current_)]);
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
  switch (ModelParamCount(model_no, data.RouteCode)) {
    case 1: return DoubleLm<1>(data, model_no, options).Run(start);
    case 2: return DoubleLm<2>(data, model_no, options).Run(start);
    case 3: return DoubleLm<3>(data, model_no, options).Run(start);
    case 4: return DoubleLm<4>(data, model_no, options).Run(start);
    case 5: return DoubleLm<5>(data, model_no, options).Run(start);
    case 6: return DoubleLm<6>(data, model_no, options).Run(start);
    default: {
      // No model of 1-9 has another count: nothing to fit.
      DoubleFit fit;
      fit.ModelNo = model_no;
      fit.ParamCount = ModelParamCount(model_no, data.RouteCode);
      for (int j = 1; j <= std::min(fit.ParamCount, kMaxParams); ++j) fit.Params[j] = start[j];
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
