/*
 * Solves small dense least-squares problems in double precision, by a direct route for
 * coefficients that enter linearly and an iterative one for the rest. The iterative route asks the
 * caller's function for residuals, differentiates them numerically, solves a damped normal system
 * by Cholesky and keeps a step only when the sum of squares falls. A point without residuals
 * counts as a failed trial, except at the start, where it ends the search. No state survives
 * between calls.
 */
#include "tests/validation/reference_least_squares.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace felk::validation {
namespace {

double SumOfSquares(const std::vector<double>& r) {
  double s = 0;
  for (double v : r) s += v * v;
  return s;
}

// Solves the symmetric positive definite system m x = rhs (n x n, row-major) by Cholesky.
bool CholeskySolve(std::vector<double> m, int n, std::vector<double>& x) {
  // The factor L overwrites the lower triangle of the local copy; the upper triangle is never
  // read.
  for (int j = 0; j < n; ++j) {
    double d = m[j * n + j];
    for (int k = 0; k < j; ++k) d -= m[j * n + k] * m[j * n + k];
    // Negated so that a NaN pivot fails too. x still holds the untouched right-hand side here.
    if (!(d > 0)) return false;
    m[j * n + j] = std::sqrt(d);
    for (int i = j + 1; i < n; ++i) {
      double s = m[i * n + j];
      for (int k = 0; k < j; ++k) s -= m[i * n + k] * m[j * n + k];
      m[i * n + j] = s / m[j * n + j];
    }
  }
  // x enters as the right-hand side and is overwritten twice: L y = rhs going down, then L^T x = y
  // going up.
  for (int i = 0; i < n; ++i) {
    double s = x[i];
    for (int k = 0; k < i; ++k) s -= m[i * n + k] * x[k];
    x[i] = s / m[i * n + i];
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = x[i];
    for (int k = i + 1; k < n; ++k) s -= m[k * n + i] * x[k];
    x[i] = s / m[i * n + i];
  }
  return true;
}

void Clamp(std::vector<double>& x, const MinimiserOptions& o) {
  for (std::size_t j = 0; j < x.size(); ++j) {
    if (!o.Lower.empty()) x[j] = std::max(x[j], o.Lower[j]);
    if (!o.Upper.empty()) x[j] = std::min(x[j], o.Upper[j]);
  }
}

// Central differences where both sides have a value, one-sided otherwise, 0 where neither.
void Jacobian(const ResidualFunction& f, const std::vector<double>& x,
              const std::vector<double>& r0, const MinimiserOptions& o, std::vector<double>& jac) {
  const std::size_t n = x.size(), m = r0.size();
  jac.assign(m * n, 0);
  std::vector<double> up, down;
  for (std::size_t j = 0; j < n; ++j) {
    const double typical = o.Typical.empty() ? 1 : o.Typical[j];
    // The step follows the size of x: with a typical scale of 1, x = 50 gives 5e-5 and x = 0 still
    // gives 1e-6. The probes are not clamped, so f may be called just outside the box.
    const double h = 1e-6 * std::max(std::abs(x[j]), typical);
    std::vector<double> xu = x, xd = x;
    xu[j] += h;
    xd[j] -= h;
    const bool has_up = f(xu, up), has_down = f(xd, down);
    for (std::size_t i = 0; i < m; ++i) {
      double d = 0;
      if (has_up && has_down) {
        d = (up[i] - down[i]) / (2 * h);
      } else if (has_up) {
        d = (up[i] - r0[i]) / h;
      } else if (has_down) {
        d = (r0[i] - down[i]) / h;
      }
      jac[i * n + j] = d;
    }
  }
}

}  // namespace

bool LinearLeastSquares(std::vector<double>& a, int rows, int cols, std::vector<double>& b,
                        std::vector<double>& c, double& ss) {
  constexpr int kMaxRows = 64;
  if (rows > kMaxRows || cols > rows) return false;
  std::array<double, kMaxRows> v{};
  // Householder QR, column by column; a column whose remaining norm is negligible against its
  // original norm means dependent columns.
  for (int k = 0; k < cols; ++k) {
    double full = 0, norm = 0;
    for (int i = 0; i < rows; ++i) full += a[i * cols + k] * a[i * cols + k];
    for (int i = k; i < rows; ++i) norm += a[i * cols + k] * a[i * cols + k];
    norm = std::sqrt(norm);
    // Reflections preserve length, so `full` still equals the column's original squared norm. For
    // columns (1,1,1) and (2,2,2) the second has about 0 left below its first entry, against a
    // norm of 3.46, and is refused.
    if (!(norm > 1e-10 * std::sqrt(full)) || full == 0) return false;
    // The sign opposite to the pivot avoids cancellation in v[k]: pivot 3 and norm 5 give 3 + 5 =
    // 8.
    const double alpha = a[k * cols + k] > 0 ? -norm : norm;
    for (int i = k; i < rows; ++i) v[i] = a[i * cols + k];
    v[k] -= alpha;
    double vv = 0;
    for (int i = k; i < rows; ++i) vv += v[i] * v[i];
    if (vv == 0) continue;
    for (int j = k; j < cols; ++j) {
      double s = 0;
      for (int i = k; i < rows; ++i) s += v[i] * a[i * cols + j];
      s = 2 * s / vv;
      for (int i = k; i < rows; ++i) a[i * cols + j] -= s * v[i];
    }
    // b gets the same reflection as the columns, which leaves |b - A c| unchanged for every c.
    double s = 0;
    for (int i = k; i < rows; ++i) s += v[i] * b[i];
    s = 2 * s / vv;
    for (int i = k; i < rows; ++i) b[i] -= s * v[i];
  }
  c.assign(static_cast<std::size_t>(cols), 0);
  for (int k = cols - 1; k >= 0; --k) {
    double s = b[k];
    for (int j = k + 1; j < cols; ++j) s -= a[k * cols + j] * c[j];
    c[k] = s / a[k * cols + k];
  }
  ss = 0;
  // No choice of c reaches the entries of b below the triangle, so their squares are the minimum.
  for (int i = cols; i < rows; ++i) ss += b[i] * b[i];
  return std::all_of(c.begin(), c.end(), [](double x) { return std::isfinite(x); });
}

MinimiserResult LevenbergMarquardt(const ResidualFunction& f, std::vector<double> x,
                                   const MinimiserOptions& options) {
  MinimiserResult result;
  Clamp(x, options);
  std::vector<double> r;
  if (!f(x, r)) {
    result.X = x;
    result.Ss = std::numeric_limits<double>::infinity();
    return result;
  }
  double ss = SumOfSquares(r);
  const std::size_t n = x.size(), m = r.size();
  double lambda = 1e-3;
  std::vector<double> jac, trial_r;
  for (int iteration = 0; iteration < options.MaxIterations && ss > 0; ++iteration) {
    Jacobian(f, x, r, options, jac);
    // h is J^T J and g is J^T r, half the gradient of the sum of squares.
    std::vector<double> h(n * n, 0), g(n, 0);
    for (std::size_t i = 0; i < m; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        g[j] += jac[i * n + j] * r[i];
        for (std::size_t k = 0; k < n; ++k) h[j * n + k] += jac[i * n + j] * jac[i * n + k];
      }
    }
    double largest = 0;
    for (std::size_t j = 0; j < n; ++j) largest = std::max(largest, h[j * n + j]);
    if (largest == 0) break;
    bool accepted = false;
    double trial_ss = ss;
    std::vector<double> trial;
    // Failed trials raise lambda tenfold, which shortens the step and turns it towards steepest
    // descent.
    while (lambda < 1e16) {
      std::vector<double> damped = h;
      // Damping scales with each diagonal entry; the floor keeps a parameter with zero derivative
      // from making the matrix singular.
      for (std::size_t j = 0; j < n; ++j)
        damped[j * n + j] += lambda * std::max(h[j * n + j], 1e-12 * largest);
      std::vector<double> step(n);
      for (std::size_t j = 0; j < n; ++j) step[j] = -g[j];
      if (CholeskySolve(damped, static_cast<int>(n), step)) {
        trial = x;
        for (std::size_t j = 0; j < n; ++j) trial[j] += step[j];
        Clamp(trial, options);
        if (f(trial, trial_r)) {
          trial_ss = SumOfSquares(trial_r);
          if (trial_ss < ss) {
            accepted = true;
            break;
          }
        }
      }
      lambda *= 10;
    }
    if (!accepted) {
      result.Converged = true;  // no step in any direction lowers the sum
      break;
    }
    const double decrease = ss - trial_ss;
    x = trial;
    r = trial_r;
    ss = trial_ss;
    // Success moves back towards the Gauss-Newton step. Lambda carries over to the next iteration,
    // and the floor limits how many raises a later failure needs.
    lambda = std::max(lambda / 10, 1e-12);
    if (decrease <= options.RelativeTolerance * ss) {
      result.Converged = true;
      break;
    }
  }
  // An exact fit ends the loop through its condition, without passing the tolerance test.
  if (ss == 0) result.Converged = true;
  result.X = x;
  result.Ss = ss;
  return result;
}

}  // namespace felk::validation
