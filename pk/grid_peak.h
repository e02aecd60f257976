// The output program's peak rule on a grid of points numbered lo ... hi: walking from lo, the
// first highest value before the first fall. The curve rises to one peak and falls after, so
// instead of walking every point (a grid of 0.01 time units holds hours for a study in 1e7 h),
// the search samples a fixed number of points across the range still in question, keeps the
// few intervals around the sampled peak, and walks the last stretch point by point.
#pragma once

#include <algorithm>
#include <cmath>

namespace felk {

template <class V>
struct GridPeak {
  bool Found = false;  // false: no point rose above 0
  double Index = 0;
  V Value = 0;
};

namespace grid_peak {
constexpr int kSamplesPerPass = 64;
// Two sample intervals either side of the sampled peak: room for the flat, ragged top that
// single-precision rounding gives a slow curve.
constexpr int kIntervalsKept = 2;
// The last stretch is walked point by point: at most this many grid points.
constexpr double kWalkedPoints = 1024;
}  // namespace grid_peak

// `value(i)` is the curve at grid point i (a whole number in [lo, hi]), of type V.
template <class V, class F>
GridPeak<V> FindGridPeak(const F& value, double lo, double hi) {
  using namespace grid_peak;
  while (hi - lo > kWalkedPoints) {
    double samples[kSamplesPerPass + 1];
    for (int k = 0; k <= kSamplesPerPass; ++k) {
      samples[k] = std::floor(lo + (hi - lo) * k / kSamplesPerPass);
    }
    samples[kSamplesPerPass] = hi;
    V highest = 0;
    int peak = 0;
    for (int k = 0; k <= kSamplesPerPass; ++k) {
      const V c = value(samples[k]);
      if (c < highest) break;
      if (c > highest) {
        highest = c;
        peak = k;
      }
    }
    lo = samples[std::max(peak - kIntervalsKept, 0)];
    hi = samples[std::min(peak + kIntervalsKept, kSamplesPerPass)];
  }
  GridPeak<V> found;
  for (double i = lo; i <= hi; ++i) {
    const V c = value(i);
    if (c < found.Value) break;
    if (c > found.Value) {
      found = {true, i, c};
    }
  }
  return found;
}

}  // namespace felk
