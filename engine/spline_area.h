// Area under a not-a-knot cubic spline through sampled points, the middle part of the
// statistical moments.
#pragma once

#include <optional>
#include <span>

namespace felk {

// Integral from t(1) to t(N) of the not-a-knot cubic spline through (t(j), y(j)). Needs
// N >= 4 and distinct times; otherwise (or when the sums overflow) there is no area.
std::optional<float> SplineArea(std::span<const float> t, std::span<const float> y);

}  // namespace felk
