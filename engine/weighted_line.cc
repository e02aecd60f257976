/*
 * Gathers the weighted sums in one pass, then solves the normal equations for slope and intercept.
 */
#include "engine/weighted_line.h"

#include <cstddef>

namespace felk {

StraightLine WeightedLine(std::span<const float> x, std::span<const float> y, std::span<const float> w) {
  float s = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  // The length of x drives the loop; y and w must be at least as long.
  for (std::size_t j = 0; j < x.size(); ++j) {
    s += w[j];
    sx += w[j] * x[j];
    sy += w[j] * y[j];
    sxx += w[j] * x[j] * x[j];
    sxy += w[j] * x[j] * y[j];
  }
  const float lxx = sxx - sx * sx / s;
  const float lxy = sxy - sx * sy / s;
  StraightLine line;
  line.Slope = lxy / lxx;
  line.Intercept = (sy - line.Slope * sx) / s;
  return line;
}

}  // namespace felk
