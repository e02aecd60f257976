// Area under a not-a-knot cubic spline through sampled points, the middle part of the
// statistical moments.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>

namespace felk {

// The moments insert at most one point in front of the 30 of a data record.
inline constexpr std::size_t kMaxSplinePoints = 31;

// The spline interval by interval: piece j (1..N-1) lies between t(j) and t(j+1), 0-based
// between t[j-1] and t[j].
struct SplinePieces {
  std::size_t count = 0;                            // N - 1
  std::array<float, kMaxSplinePoints> area{};       // [1..count]
  std::array<bool, kMaxSplinePoints> below_zero{};  // the spline takes a value < 0 inside
  float total = 0;                                  // the sum of the areas, in order
};

// Integral from t(1) to t(N) of the not-a-knot cubic spline through (t(j), y(j)). Needs
// N >= 4 and distinct times; otherwise (or when the sums overflow) there is no area.
std::optional<float> SplineArea(std::span<const float> t, std::span<const float> y);

// The same spline's area and sign on each interval; total is SplineArea's value.
std::optional<SplinePieces> SplineIntervals(std::span<const float> t, std::span<const float> y);

}  // namespace felk
