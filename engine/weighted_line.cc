#include "engine/weighted_line.h"

namespace felk {
namespace {

// The line from the sums; lxx = sxx - sx^2 / s.
StraightLine LineOfSums(float s, float sx, float sy, float lxx, float sxy) {
  const float lxy = sxy - sx * sy / s;
  StraightLine line;
  line.Slope = lxy / lxx;
  line.Intercept = (sy - line.Slope * sx) / s;
  return line;
}

}  // namespace

StraightLine WeightedLine(std::span<const float> x, std::span<const float> y, std::span<const float> w) {
  float s = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t j = 0; j < x.size(); ++j) {
    s += w[j];
    sx += w[j] * x[j];
    sy += w[j] * y[j];
    sxx += w[j] * x[j] * x[j];
    sxy += w[j] * x[j] * y[j];
  }
  return LineOfSums(s, sx, sy, sxx - sx * sx / s, sxy);
}

LeadingLines::LeadingLines(std::span<const float> x, std::span<const float> w) : x_(x), w_(w) {
  float s = 0, sx = 0, sxx = 0;
  for (std::size_t j = 0; j < x.size() && j < static_cast<std::size_t>(kMaxPoints); ++j) {
    s += w[j];
    sx += w[j] * x[j];
    sxx += w[j] * x[j] * x[j];
    leading_[j + 1] = {s, sx, sxx - sx * sx / s};
  }
}

StraightLine LeadingLines::Line(std::span<const float> y) const {
  float sy = 0, sxy = 0;
  for (std::size_t j = 0; j < y.size(); ++j) {
    sy += w_[j] * y[j];
    sxy += w_[j] * x_[j] * y[j];
  }
  const Sums& sums = leading_[y.size()];
  return LineOfSums(sums.S, sums.Sx, sy, sums.Lxx, sxy);
}

}  // namespace felk
