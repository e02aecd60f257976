// Weighted least-squares straight line, the regression of the curve-stripping estimates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/fit_workspace.h"

namespace felk {

struct StraightLine {
  float Intercept = 0;  // a
  float Slope = 0;      // b
};

// y = a + b x fitted to (x(j), y(j)) with weights w(j). Fewer than two distinct x values leave
// the slope undefined (not finite); callers test the result.
StraightLine WeightedLine(std::span<const float> x, std::span<const float> y, std::span<const float> w);

// Weighted lines through the trailing points of one curve, from x(first(l)) to the end of x, y
// and w, for lanes l = 0..lanes-1 at once (lanes a multiple of lanes::kWidth): intercept(l) and
// slope(l) are WeightedLine()'s over the same points to the last bit.
void TrailingLines(std::span<const float> x, std::span<const float> y, std::span<const float> w,
                   const std::int32_t* first, std::size_t lanes, float* intercept, float* slope);

// Weighted lines through the leading points (x(0..L-1), y(0..L-1)) of one set of times and
// weights, for many y. The sums of w, w x and w x^2 over each leading run are formed once, in
// the order WeightedLine() forms them, so every line is WeightedLine()'s to the last bit.
class LeadingLines {
 public:
  // At most kMaxPoints points.
  LeadingLines(std::span<const float> x, std::span<const float> w);

  // WeightedLine(x(0..L-1), y, w(0..L-1)) with L = y.size().
  StraightLine Line(std::span<const float> y) const;

  // Line() for lanes l = 0..lanes-1 at once (lanes a multiple of lanes::kWidth): lane l has
  // count(l) points, and its point j is y[row_start[j] + l]. Only the lanes::kWidth lanes of a
  // block of which one has point j are read at j.
  void Lines(const float* y, const std::size_t* row_start, const std::int32_t* count,
             std::size_t lanes, float* intercept, float* slope) const;

 private:
  struct Sums {
    float S = 0, Sx = 0, Lxx = 0;
  };
  std::span<const float> x_, w_;
  std::array<Sums, kMaxPoints + 1> leading_{};  // by L
};

}  // namespace felk
