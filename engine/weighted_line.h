// Weighted least-squares straight line, the regression of the curve-stripping estimates.
#pragma once

#include <span>

namespace felk {

struct StraightLine {
  float Intercept = 0;  // a
  float Slope = 0;      // b
};

// y = a + b x fitted to (x(j), y(j)) with weights w(j). Fewer than two distinct x values leave
// the slope undefined (not finite); callers test the result.
StraightLine WeightedLine(std::span<const float> x, std::span<const float> y, std::span<const float> w);

}  // namespace felk
