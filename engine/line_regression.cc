/*
 * Accumulates the sums of x, y and their products in one pass, takes slope and intercept from
 * them, and makes a second pass over the residuals for RSquare.
 */
#include "engine/line_regression.h"

#include <cmath>

namespace felk {

void LineRegression(std::span<const float> x, std::span<const float> y, LineFit& fit) {
  const std::size_t count = x.size();
  const float n = static_cast<float>(count);
  float sx = 0, sxx = 0, sy = 0, syy = 0, sxy = 0;
  for (std::size_t k = 0; k < count; ++k) {
    sx += x[k];
    sxx += x[k] * x[k];
    sy += y[k];
    syy += y[k] * y[k];
    sxy += x[k] * y[k];
  }
  // Sums about the means: x = 1, 2, 3 gives 14 - 36 / 3 = 2.
  const float lxx = sxx - sx * sx / n;
  const float lyy = syy - sy * sy / n;
  const float lxy = sxy - sx * sy / n;
  fit.Slope = lxy / lxx;
  fit.Intercept = (sy - fit.Slope * sx) / n;
  float q = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const float r = y[k] - (fit.Slope * x[k] + fit.Intercept);
    q += r * r;
  }
  // Points on a horizontal line are fitted exactly.
  fit.RSquare = lyy == 0 ? 1.0f : 1 - q / lyy;
  fit.ResidualVariance = (lyy - lxy * lxy / lxx) / (n - 2);
  const float ratio = fit.ResidualVariance / lxx;
  // An exact fit gives a ratio of 0 and rounding can push it below; neither yields a usable t.
  if (ratio > 0) {
    fit.SlopeStdError = std::sqrt(ratio);
    fit.TValue = fit.Slope / fit.SlopeStdError;
  }
}

}  // namespace felk
