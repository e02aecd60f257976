// Unweighted straight line y = Intercept + Slope x, as the initial-estimate routines use it.
#pragma once

#include <span>

namespace felk {

struct LineFit {
  float Slope = 0;             // b
  float Intercept = 0;         // a
  float RSquare = 0;           // 1 - Q / Lyy; 1 when Lyy is 0
  float ResidualVariance = 0;  // s2 = (Lyy - Lxy^2 / Lxx) / (n - 2)
  float SlopeStdError = 0;     // sqrt(s2 / Lxx)
  float TValue = 0;            // Slope / SlopeStdError
};

// Fits the first n = x.size() points (y has at least as many). SlopeStdError and TValue keep the
// values that `fit` holds on entry unless s2 / Lxx > 0, so a caller running several regressions
// carries the last defined t value along.
void LineRegression(std::span<const float> x, std::span<const float> y, LineFit& fit);

}  // namespace felk
