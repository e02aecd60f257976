// Weighted least-squares straight line, the regression of the curve-stripping estimates.
#pragma once

#include <span>

namespace felk {

struct Line {
  float intercept = 0;  // a
  float slope = 0;      // b
};

// y = a + b x fitted to (x(j), y(j)) with weights w(j). Fewer than two distinct x values leave
// the slope undefined (not finite); callers test the result.
Line WeightedLine(std::span<const float> x, std::span<const float> y, std::span<const float> w);

}  // namespace felk
