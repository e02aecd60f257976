/*
 * Fits weighted straight lines from running sums, with one shared template turning the sums into
 * intercept and slope for scalar and lane code alike. WeightedLine() sums all points of one curve,
 * while TrailingLines() runs several starting points side by side and masks out the points before
 * each. LeadingLines forms the sums of x and w once per leading run, so a line for a new y adds up
 * only the two sums that contain y. The results agree bit for bit only while all paths keep the
 * same order of additions and products.
 */
#include "engine/weighted_line.h"

#include "engine/float_lanes.h"

namespace felk {
namespace {

// The line from the sums; lxx = sxx - sx^2 / s. T is float, or lanes::Floats for many lines.
template <typename T>
void LineOfSums(T s, T sx, T sy, T lxx, T sxy, T& intercept, T& slope) {
  // Points (0,1), (1,3), (2,5) with unit weights give s = 3, sx = 3, sy = 9, sxy = 13 and lxx = 2,
  // so lxy = 4, the slope 2 and the intercept 1.
  const T lxy = sxy - sx * sy / s;
  slope = lxy / lxx;
  intercept = (sy - slope * sx) / s;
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
  StraightLine line;
  LineOfSums(s, sx, sy, sxx - sx * sx / s, sxy, line.Intercept, line.Slope);
  return line;
}

void TrailingLines(std::span<const float> x, std::span<const float> y, std::span<const float> w,
                   const std::int32_t* first, std::size_t lanes, float* intercept, float* slope) {
  using lanes::Floats;
  using lanes::Splat;
  const auto end = static_cast<std::int32_t>(x.size());
  for (std::size_t l = 0; l < lanes; l += lanes::kWidth) {
    const lanes::Mask start = lanes::LoadMask(first + l);
    std::int32_t lowest = end;
    for (std::size_t k = 0; k < lanes::kWidth; ++k)
      lowest = first[l + k] < lowest ? first[l + k] : lowest;
    // As in WeightedLine(), each lane's sums start at 0 and take its points in order.
    Floats s{}, sx{}, sy{}, sxx{}, sxy{};
    for (std::int32_t j = lowest; j < end; ++j) {
      const lanes::Mask in = start <= lanes::SplatMask(j);
      // The scalar loop's w * x * x groups as (w * x) * x, so sharing this product keeps its
      // rounding.
      const float wxj = w[j] * x[j];
      s = lanes::Select(in, s + Splat(w[j]), s);
      sx = lanes::Select(in, sx + Splat(wxj), sx);
      sy = lanes::Select(in, sy + Splat(w[j] * y[j]), sy);
      sxx = lanes::Select(in, sxx + Splat(wxj * x[j]), sxx);
      sxy = lanes::Select(in, sxy + Splat(wxj * y[j]), sxy);
    }
    Floats a, b;
    LineOfSums(s, sx, sy, sxx - sx * sx / s, sxy, a, b);
    lanes::Store(intercept + l, a);
    lanes::Store(slope + l, b);
  }
}

// The spans are kept, not copied: the arrays behind x and w must outlive this object, because
// Line() and Lines() read them again.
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
  StraightLine line;
  LineOfSums(sums.S, sums.Sx, sy, sums.Lxx, sxy, line.Intercept, line.Slope);
  return line;
}

void LeadingLines::Lines(const float* y, const std::size_t* row_start, const std::int32_t* count,
                         std::size_t lanes, float* intercept, float* slope) const {
  using lanes::Floats;
  using lanes::Splat;
  for (std::size_t l = 0; l < lanes; l += lanes::kWidth) {
    const lanes::Mask points = lanes::LoadMask(count + l);
    std::int32_t most = 0;
    alignas(16) float s[lanes::kWidth], sx[lanes::kWidth], lxx[lanes::kWidth];
    for (std::size_t k = 0; k < lanes::kWidth; ++k) {
      most = count[l + k] > most ? count[l + k] : most;
      const Sums& sums = leading_[static_cast<std::size_t>(count[l + k])];
      s[k] = sums.S;
      sx[k] = sums.Sx;
      lxx[k] = sums.Lxx;
    }
    Floats sy{}, sxy{};
    for (std::int32_t j = 0; j < most; ++j) {
      // With counts 3 and 5 in a block, the first lane's sums stand still from j = 3 on; whatever
      // its y slot holds there is discarded.
      const lanes::Mask in = lanes::SplatMask(j) < points;
      const Floats yj = lanes::Load(y + row_start[j] + l);
      sy = lanes::Select(in, sy + Splat(w_[j]) * yj, sy);
      sxy = lanes::Select(in, sxy + Splat(w_[j] * x_[j]) * yj, sxy);
    }
    Floats a, b;
    LineOfSums(lanes::Load(s), lanes::Load(sx), sy, lanes::Load(lxx), sxy, a, b);
    lanes::Store(intercept + l, a);
    lanes::Store(slope + l, b);
  }
}

}  // namespace felk
