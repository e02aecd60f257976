#include "engine/spline_area.h"

#include <algorithm>
#include <cmath>

namespace felk {
namespace {

// Whether the cubic piece of length h between (0, y0) and (h, y1), with second derivatives m0
// and m1 at its ends, takes a value below zero. Its extremes inside lie where the derivative
// (a quadratic) vanishes.
bool PieceGoesBelowZero(double h, double y0, double y1, double m0, double m1) {
  if (y0 < 0 || y1 < 0) return true;
  // Written with A = (h - s) / h and B = s / h = 1 - A, the piece is A y0 + B y1 plus
  // ((A^3 - A) m0 + (B^3 - B) m1) h^2 / 6, where A^3 - A = -A B (1 + A) and B^3 - B =
  // -A B (1 + B) lie in [-2 / 3^1.5, 0]: a positive second derivative pulls it down by at most
  // 0.0642 m h^2. Divided by B it is at least y1 - (2 m0 + m1) h^2 / 6 (positive parts of m),
  // divided by A at least y0 - (m0 + 2 m1) h^2 / 6. A piece that stands clear above one of
  // these bounds (by far more than rounding) cannot go below zero, and needs no roots.
  const double h2 = h * h;
  const double up0 = std::max(m0, 0.0) * h2, up1 = std::max(m1, 0.0) * h2;
  const double margin = 1e-9 * (y0 + y1 + (std::fabs(m0) + std::fabs(m1)) * h2);
  if (std::isfinite(margin) &&
      (std::min(y0, y1) - 0.0642 * (up0 + up1) > margin || y1 - (2 * up0 + up1) / 6 > margin ||
       y0 - (up0 + 2 * up1) / 6 > margin)) {
    return false;
  }
  const auto value = [&](double s) {
    const double r = h - s;
    return (m0 * r * r * r + m1 * s * s * s) / (6 * h) + (y0 - m0 * h * h / 6) * r / h +
           (y1 - m1 * h * h / 6) * s / h;
  };
  // S'(s) = qa s^2 + qb s + qc.
  const double qa = (m1 - m0) / (2 * h);
  const double qb = m0;
  const double qc = -m0 * h / 2 + (y1 - y0) / h - (m1 - m0) * h / 6;
  std::array<double, 2> roots{};
  int found = 0;
  if (qa == 0) {
    if (qb != 0) roots[found++] = -qc / qb;
  } else {
    const double disc = qb * qb - 4 * qa * qc;
    // q = 0 only for a double root at s = 0, outside the open interval.
    const double q = disc >= 0 ? -0.5 * (qb + std::copysign(std::sqrt(disc), qb)) : 0;
    if (q != 0) {
      roots[found++] = q / qa;
      roots[found++] = qc / q;
    }
  }
  for (int i = 0; i < found; ++i) {
    if (roots[i] > 0 && roots[i] < h && value(roots[i]) < 0) return true;
  }
  return false;
}

}  // namespace

SplineSystem::SplineSystem(std::span<const float> t) : n_(t.size()) {
  const std::size_t n = n_;
  if (n < 4 || n > kMaxSplinePoints) return;
  std::array<float, kMaxSplinePoints + 1>& h = h_;
  auto T = [&](std::size_t j) { return t[j - 1]; };
  for (std::size_t j = 2; j <= n; ++j) {
    h[j] = T(j) - T(j - 1);
    if (h[j] == 0) return;
  }
  // Tridiagonal system for M(2..N-1); row k belongs to point k+1. The first and last rows have
  // the not-a-knot end conditions folded in.
  const std::size_t rows = n - 2;
  for (std::size_t k = 1; k <= rows; ++k) {
    float a, b, c;
    if (k == 1) {
      a = 0;
      b = (h[2] + h[3]) * (h[2] / (6 * h[3]) + 1.0f / 3);
      c = (h[3] - h[2]) * (h[2] + h[3]) / (6 * h[3]);
    } else if (k == rows) {
      a = (h[n - 1] - h[n]) * (h[n - 1] + h[n]) / (6 * h[n - 1]);
      b = (h[n] / (6 * h[n - 1]) + 1.0f / 3) * (h[n] + h[n - 1]);
      c = 0;
    } else {
      a = h[k + 1] / 6;
      b = (h[k + 1] + h[k + 2]) / 3;
      c = h[k + 2] / 6;
    }
    const float p = a * g_[k - 1] + b;
    a_[k] = a;
    p_[k] = p;
    g_[k] = -c / p;
  }
  valid_ = true;
}

template <std::size_t K>
bool SplineSystem::PiecesOf(const std::array<std::span<const float>, K>& ys, bool with_signs,
                            std::array<SplinePieces, K>& pieces) const {
  const std::size_t n = n_;
  if (!valid_) return false;
  for (const std::span<const float>& y : ys) {
    if (y.size() != n) return false;
  }
  const std::array<float, kMaxSplinePoints + 1>& h = h_;
  // The curves run side by side: each recurrence is a chain of divisions, and the chains of
  // different curves overlap. Each curve's arithmetic is the same whatever runs beside it.
  std::array<std::array<float, kMaxSplinePoints + 1>, K> m, z, slope;
  // The divided difference of each interval, taken once for the two rows that use it.
  for (std::size_t c = 0; c < K; ++c) {
    for (std::size_t j = 2; j <= n; ++j) slope[c][j] = (ys[c][j - 1] - ys[c][j - 2]) / h[j];
    z[c][0] = 0;
  }
  const std::size_t rows = n - 2;
  for (std::size_t k = 1; k <= rows; ++k) {
    for (std::size_t c = 0; c < K; ++c) {
      const float d = slope[c][k + 2] - slope[c][k + 1];
      z[c][k] = (d - a_[k] * z[c][k - 1]) / p_[k];
    }
  }
  for (std::size_t c = 0; c < K; ++c) {
    std::array<float, kMaxSplinePoints + 1>& mc = m[c];
    mc[n - 1] = z[c][n - 2];
    for (std::size_t i = n - 2; i >= 2; --i) mc[i] = g_[i - 1] * mc[i + 1] + z[c][i - 1];
    mc[1] = h[2] * ((1 / h[2] + 1 / h[3]) * mc[2] - mc[3] / h[3]);
    mc[n] = h[n] * ((1 / h[n - 1] + 1 / h[n]) * mc[n - 1] - mc[n - 2] / h[n - 1]);
  }
  bool finite = true;
  for (std::size_t c = 0; c < K; ++c) {
    const std::span<const float> y = ys[c];
    const std::array<float, kMaxSplinePoints + 1>& mc = m[c];
    SplinePieces& out = pieces[c];
    out.count = n - 1;
    out.total = 0;
    out.below_zero.fill(false);
    for (std::size_t j = 2; j <= n; ++j) {
      const float piece =
          h[j] * (y[j - 1] + y[j - 2]) / 2 - (mc[j] + mc[j - 1]) * h[j] * h[j] * h[j] / 24;
      out.area[j - 1] = piece;
      out.total += piece;
      if (with_signs && c == 0)
        out.below_zero[j - 1] = PieceGoesBelowZero(h[j], y[j - 2], y[j - 1], mc[j - 1], mc[j]);
    }
    finite = finite && std::isfinite(out.total);
  }
  return finite;
}

bool SplineSystem::Pieces(std::span<const float> y, bool with_signs, SplinePieces& pieces) const {
  std::array<SplinePieces, 1> one;
  const bool ok = PiecesOf<1>({y}, with_signs, one);
  pieces = one[0];
  return ok;
}

bool SplineSystem::MomentPieces(std::span<const float> c, std::span<const float> tc,
                                std::span<const float> ttc,
                                std::array<SplinePieces, 3>& pieces) const {
  return PiecesOf<3>({c, tc, ttc}, true, pieces);
}

std::optional<SplinePieces> SplineSystem::Pieces(std::span<const float> y, bool with_signs) const {
  SplinePieces pieces;
  if (!Pieces(y, with_signs, pieces)) return std::nullopt;
  return pieces;
}

std::optional<SplinePieces> SplineIntervals(std::span<const float> t, std::span<const float> y) {
  if (y.size() != t.size()) return std::nullopt;
  const SplineSystem system(t);
  if (!system.Valid()) return std::nullopt;
  return system.Pieces(y, true);
}

std::optional<float> SplineArea(std::span<const float> t, std::span<const float> y) {
  const std::optional<SplinePieces> pieces = SplineIntervals(t, y);
  if (!pieces) return std::nullopt;
  return pieces->total;
}

}  // namespace felk
