#include "engine/merging_absorption_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/cholesky_solve.h"
#include "engine/double_exp.h"

namespace felk {
namespace {

constexpr int kUnknowns = 5;  // D, d, B, beta, ka
constexpr double kFirstLambda = 1e-3;
constexpr double kSmallestLambda = 1e-12;
constexpr double kLargestLambda = 1e12;
constexpr double kRelativeWssTolerance = 1e-10;
constexpr double kScaledGradientTolerance = 1e-8;
// Below this |x| phi'(x) comes from its series: the closed form cancels.
constexpr double kSeriesBelow = 0.25;
constexpr int kSeriesTerms = 14;

using Unknowns = std::array<double, kUnknowns>;

// phi(x) = (1 - e^(-x)) / x, and its derivative; both smooth through x = 0.
double Phi(double x) { return x == 0 ? 1.0 : -std::expm1(-x) / x; }
// e_minus_x: e^(-x), as std::exp gives it.
double PhiSlope(double x, double phi, double e_minus_x) {
  if (std::fabs(x) >= kSeriesBelow) return (e_minus_x - phi) / x;
  // sum over n >= 1 of (-1)^n n x^(n-1) / (n+1)!
  double sum = 0, power = 1, factorial = 2;
  for (int n = 1; n <= kSeriesTerms; ++n) {
    sum += (n % 2 == 1 ? -1.0 : 1.0) * n * power / factorial;
    power *= x;
    factorial *= n + 2;
  }
  return sum;
}

class MergingFit {
 public:
  explicit MergingFit(const FitWorkspace& data) : data_(data) {}

  // With d held, the fit runs over the other four.
  void HoldD(bool held) { d_held_ = held; }

  // Wss of q, NaN outside the domain; with rows, the residuals and Jacobian rows it needs.
  double Evaluate(const Unknowns& q, bool rows) {
    const auto [D, d, B, beta, ka] = q;
    for (double v : q)
      if (!std::isfinite(v)) return NAN;
    if (!(beta > 0 && ka > 0 && ka + d > 0)) return NAN;
    // e^(-ka t), e^(-beta t) and (for the rows) e^(-d t) of every point at once (double_exp's
    // values are std::exp's: below -746 both give 0).
    constexpr int kExps = 3;
    std::array<double, kExps * kMaxPoints> e;
    for (int i = 1; i <= data_.PairCount; ++i) {
      const double t = data_.Times[i];
      e[kExps * (i - 1)] = -ka * t;
      e[kExps * (i - 1) + 1] = -beta * t;
      e[kExps * (i - 1) + 2] = rows ? -(d * t) : 0.0;
    }
    double_exp::ExpEach(e.data(), e.data(), kExps * data_.PairCount);
    double wss = 0;
    for (int i = 1; i <= data_.PairCount; ++i) {
      const double t = data_.Times[i];
      const double ek = e[kExps * (i - 1)], eb = e[kExps * (i - 1) + 1];
      const double phi = Phi(d * t);
      const double f = D * t * ek * phi + B * (eb - ek);
      const bool clipped = f < 0;
      const double r = data_.Concentrations[i] - (clipped ? 0.0 : f);
      wss += data_.Weights[i] * r * r;
      if (!rows) continue;
      residuals_[i] = r;
      Unknowns& j = jacobian_[i];
      if (clipped) {
        j = {};
        continue;
      }
      j[0] = t * ek * phi;
      j[1] = d_held_ ? 0.0 : D * t * t * ek * PhiSlope(d * t, phi, e[kExps * (i - 1) + 2]);
      j[2] = eb - ek;
      j[3] = -B * t * eb;
      j[4] = t * ek * (B - D * t * phi);
    }
    return std::isfinite(wss) ? wss : NAN;
  }

  // The fit from q; false when no step could be made from an evaluable start.
  bool Run(Unknowns& q, double& wss, int iteration_limit) {
    wss = Evaluate(q, true);
    if (!std::isfinite(wss)) return false;
    double lambda = kFirstLambda;
    for (int iteration = 0; iteration < iteration_limit && wss > 0; ++iteration) {
      std::array<std::array<double, kUnknowns>, kUnknowns> a{};
      Unknowns g{};
      for (int i = 1; i <= data_.PairCount; ++i) {
        const Unknowns& j = jacobian_[i];
        const double w = data_.Weights[i];
        for (int k = 0; k < kUnknowns; ++k) {
          g[k] += w * j[k] * residuals_[i];
          for (int l = 0; l <= k; ++l) a[k][l] += w * j[k] * j[l];
        }
      }
      double scaled = 0, largest = 0;
      for (int k = 0; k < kUnknowns; ++k) {
        largest = std::max(largest, a[k][k]);
        if (a[k][k] > 0) scaled = std::max(scaled, std::fabs(g[k]) / std::sqrt(a[k][k] * wss));
      }
      if (scaled < kScaledGradientTolerance || !(largest > 0)) break;
      bool accepted = false;
      Unknowns trial{};
      double trial_wss = 0;
      while (!accepted && lambda <= kLargestLambda) {
        Unknowns delta{};
        double predicted = 0;
        if (SolveDamped(a, g, lambda, largest, delta, predicted)) {
          if (predicted <= kRelativeWssTolerance * wss) return true;
          for (int k = 0; k < kUnknowns; ++k) trial[k] = q[k] + delta[k];
          trial_wss = Evaluate(trial, false);
          accepted = std::isfinite(trial_wss) && trial_wss < wss;
        }
        if (!accepted) lambda *= 10;
      }
      if (!accepted) break;
      lambda = std::max(lambda / 10, kSmallestLambda);
      const double drop = wss - trial_wss;
      q = trial;
      wss = Evaluate(q, true);
      if (drop <= kRelativeWssTolerance * wss) break;
    }
    return true;
  }

 private:
  // (A + lambda diag(A)) delta = g by Cholesky (A given by its lower triangle); predicted: the
  // drop in Wss that the linearised curve gives for delta.
  static bool SolveDamped(const std::array<std::array<double, kUnknowns>, kUnknowns>& a,
                          const Unknowns& g, double lambda, double largest, Unknowns& delta,
                          double& predicted) {
    std::array<std::array<double, kUnknowns>, kUnknowns> m{};
    Unknowns damping{};
    for (int k = 0; k < kUnknowns; ++k) {
      const double diagonal = std::max(a[k][k], largest * 1e-15);
      damping[k] = lambda * diagonal + (a[k][k] > 0 ? 0 : diagonal);
      for (int l = 0; l < k; ++l) m[k][l] = a[k][l];
      m[k][k] = a[k][k] + damping[k];
    }
    for (int k = 0; k < kUnknowns; ++k) {
      double diagonal = m[k][k];
      for (int q = 0; q < k; ++q) diagonal -= m[k][q] * m[k][q];
      if (!(diagonal > 0)) return false;
      m[k][k] = std::sqrt(diagonal);
      for (int i = k + 1; i < kUnknowns; ++i) {
        double v = m[i][k];
        for (int q = 0; q < k; ++q) v -= m[i][q] * m[k][q];
        m[i][k] = v / m[k][k];
      }
    }
    Unknowns y{};
    SolveByCholesky(m, kUnknowns, g, y, delta);
    predicted = 0;
    for (int k = 0; k < kUnknowns; ++k) predicted += delta[k] * (g[k] + damping[k] * delta[k]);
    return true;
  }

  const FitWorkspace& data_;
  bool d_held_ = false;
  std::array<double, kMaxPoints + 1> residuals_{};
  std::array<Unknowns, kMaxPoints + 1> jacobian_{};
};

}  // namespace

std::vector<DoubleFit> FitAcrossMergingAbsorption(const FitWorkspace& data, const DoubleFit& from,
                                                  std::span<const double> largest_coefficients,
                                                  int iteration_limit) {
  std::vector<DoubleFit> out;
  if (!from.Ok || from.ModelNo != 9) return out;
  DoubleParams p = from.Params;
  // The curve is the same with the two disposition terms swapped: the one whose rate is closer
  // to ka goes first.
  const bool swapped = std::fabs(p[4] - p[5]) < std::fabs(p[2] - p[5]);
  if (swapped) {
    std::swap(p[1], p[3]);
    std::swap(p[2], p[4]);
  }
  const double d0 = p[2] - p[5];
  Unknowns bottom = {-p[1] * d0, d0, p[3], p[4], p[5]};
  MergingFit fit(data);
  double wss = 0;
  if (!fit.Run(bottom, wss, iteration_limit)) return out;
  double highest = 0;
  for (int i = 1; i <= data.PairCount; ++i)
    highest = std::max(highest, double(data.Concentrations[i]));
  for (const double largest : largest_coefficients) {
    // Where the bottom's |A| exceeds the bound, single precision may not carry the curve: d is
    // held where |A| is at the bound and the rest fitted again. The Wss rises only by the
    // square of the distance from the bottom in d.
    Unknowns q = bottom;
    const double bound = largest * highest;
    const bool held = !(std::fabs(q[0]) < bound * std::fabs(q[1]));
    if (held) {
      if (!(bound > 0) || q[0] == 0) continue;
      const double side = q[1] != 0 ? q[1] : d0;
      fit.HoldD(true);
      bool ran = true;
      for (int pass = 0; pass < 2 && ran; ++pass) {
        // D moves in the refit; d follows it so that |A| stays near the bound.
        q[1] = std::copysign(std::fabs(q[0]) / bound, side);
        ran = fit.Run(q, wss, iteration_limit);
      }
      fit.HoldD(false);
      if (!ran) continue;
    }
    const auto [D, d, B, beta, ka] = q;
    if (d == 0) continue;
    DoubleParams point{};
    point[1] = -D / d;
    point[2] = ka + d;
    point[3] = B;
    point[4] = beta;
    point[5] = ka;
    if (swapped) {
      std::swap(point[1], point[3]);
      std::swap(point[2], point[4]);
    }
    // The point as the finish has it: its domain, exponent guard and Wss.
    const DoubleFit result = FitInDouble(data, 9, point, {.IterationLimit = 0});
    if (result.Ok && result.Wss <= from.Wss) out.push_back(result);
    if (!held) break;  // the bottom itself lies within every bound
  }
  return out;
}

}  // namespace felk
