#include "engine/weighted_line.h"

#include <algorithm>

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

// The sums of many lines side by side, one lane a line, taken in blocks of this many.
constexpr std::size_t kLanes = 32;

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

void TrailingLines(std::span<const float> x, std::span<const float> y, std::span<const float> w,
                   std::span<const std::size_t> first, StraightLine* lines) {
  const std::size_t end = x.size();
  for (std::size_t base = 0; base < first.size(); base += kLanes) {
    const std::size_t lanes = std::min(kLanes, first.size() - base);
    const std::size_t* start = first.data() + base;
    std::array<float, kLanes> s{}, sx{}, sy{}, sxx{}, sxy{};
    // Lanes from..lanes-1 have reached their first point: as in WeightedLine(), each sum starts
    // at 0 and takes the points in order.
    std::size_t from = lanes;
    for (std::size_t j = start[lanes - 1]; j < end; ++j) {
      while (from > 0 && start[from - 1] <= j) --from;
      const float wj = w[j], wxj = w[j] * x[j], wxxj = wxj * x[j], wyj = w[j] * y[j], wxyj = wxj * y[j];
      for (std::size_t l = from; l < lanes; ++l) {
        s[l] += wj;
        sx[l] += wxj;
        sy[l] += wyj;
        sxx[l] += wxxj;
        sxy[l] += wxyj;
      }
    }
    for (std::size_t l = 0; l < lanes; ++l)
      lines[base + l] = LineOfSums(s[l], sx[l], sy[l], sxx[l] - sx[l] * sx[l] / s[l], sxy[l]);
  }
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

void LeadingLines::Lines(const float* y, std::span<const std::size_t> count, StraightLine* lines) const {
  const std::size_t stride = count.size();
  for (std::size_t base = 0; base < count.size(); base += kLanes) {
    const std::size_t lanes = std::min(kLanes, count.size() - base);
    const std::size_t* points = count.data() + base;
    std::array<float, kLanes> sy{}, sxy{};
    // Lanes 0..active-1 still have point j.
    std::size_t active = lanes;
    for (std::size_t j = 0; j < points[0]; ++j) {
      while (active > 0 && points[active - 1] <= j) --active;
      const float wj = w_[j], wxj = w_[j] * x_[j];
      const float* yj = y + j * stride + base;
      for (std::size_t l = 0; l < active; ++l) {
        sy[l] += wj * yj[l];
        sxy[l] += wxj * yj[l];
      }
    }
    for (std::size_t l = 0; l < lanes; ++l) {
      const Sums& sums = leading_[points[l]];
      lines[base + l] = LineOfSums(sums.S, sums.Sx, sy[l], sums.Lxx, sxy[l]);
    }
  }
}

}  // namespace felk
