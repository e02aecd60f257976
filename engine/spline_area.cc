#include "engine/spline_area.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace felk {
namespace {
// The moments insert at most one point in front of the 30 of a data record.
constexpr std::size_t kMaxMomentPoints = 31;
}  // namespace

std::optional<float> SplineArea(std::span<const float> t, std::span<const float> y) {
  const std::size_t n = t.size();
  if (n < 4 || n > kMaxMomentPoints || y.size() != n) return std::nullopt;
  // 1-based working arrays, as the formulas read: h(j) = t(j) - t(j-1), M(1..N).
  std::array<float, kMaxMomentPoints + 1> h{}, m{}, g{}, z{};
  auto T = [&](std::size_t j) { return t[j - 1]; };
  auto Y = [&](std::size_t j) { return y[j - 1]; };
  for (std::size_t j = 2; j <= n; ++j) {
    h[j] = T(j) - T(j - 1);
    if (h[j] == 0) return std::nullopt;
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
    const float d = (Y(k + 2) - Y(k + 1)) / h[k + 2] - (Y(k + 1) - Y(k)) / h[k + 1];
    const float p = a * g[k - 1] + b;
    g[k] = -c / p;
    z[k] = (d - a * z[k - 1]) / p;
  }
  m[n - 1] = z[n - 2];
  for (std::size_t i = n - 2; i >= 2; --i) m[i] = g[i - 1] * m[i + 1] + z[i - 1];
  m[1] = h[2] * ((1 / h[2] + 1 / h[3]) * m[2] - m[3] / h[3]);
  m[n] = h[n] * ((1 / h[n - 1] + 1 / h[n]) * m[n - 1] - m[n - 2] / h[n - 1]);

  float area = 0;
  for (std::size_t j = 2; j <= n; ++j) {
    area += h[j] * (Y(j) + Y(j - 1)) / 2 - (m[j] + m[j - 1]) * h[j] * h[j] * h[j] / 24;
  }
  if (!std::isfinite(area)) return std::nullopt;
  return area;
}

}  // namespace felk
