// A fit of models 1-9 over their rate constants (and lag time) alone: with those fixed, the
// curve is a sum of terms whose coefficients enter linearly, and the coefficients follow from a
// weighted least-squares solve of 1-3 unknowns. The Levenberg-Marquardt steps then run over the
// logarithms of the rates (and the lag time, kept >= 0), 1-4 unknowns, so every point it visits
// lies in the model's domain. The curve is taken unclipped, with each term 0 before the lag
// time; its Wss is never below that of the clipped curve at the same point.
#pragma once

#include <vector>

#include "engine/double_finish.h"

namespace felk {

// The projected fit of model_no (1-9) from the rates and lag time of `start` (its coefficients
// are not used). Ok false when the start has no usable rates or its terms cannot be solved for.
DoubleFit FitProjected(const FitWorkspace& data, int model_no, const ParamArray& start,
                       int iteration_limit = 20);

// The limit of model 2 or 3 where two rates merge: their terms become C e^(-r t) + D t e^(-r t),
// fitted over r (from the two closest rates of `start`) and any third rate. The result is the
// model's point with the two rates 1 % apart that has that curve to first order.
DoubleFit FitProjectedMerged(const FitWorkspace& data, int model_no, const ParamArray& start,
                             int iteration_limit = 20);

// Starts of model 3 at its limit where two rates merge, found globally: the merged curve
// (C + D t) e^(-r t) + E e^(-s t) is searched over r and s on a factor-2 grid from 0.1 / t(N)
// to 100 / t(1), its coefficients solved at each grid point, and the best `count` distinct
// points are fitted as FitProjectedMerged does. The merged pair may be the faster or the
// slower; the neighbouring grid points of the best rates miss either.
std::vector<ParamArray> MergedGridStarts(const FitWorkspace& data, int count);

// Starts of model 3 at its limits where rates run to infinity with their coefficients, their
// terms seen at the first samples only: model 2 fitted to the samples after the first and a
// term that meets the first sample and has fallen by e^(-10) at the second; model 1 fitted to
// the samples after the second and two such terms that meet the first two. A start is left out
// where a model cannot be fitted or its new terms would not be the fastest.
std::vector<ParamArray> FirstSampleTermStarts(const FitWorkspace& data);

}  // namespace felk
