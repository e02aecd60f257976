// Model 9 where a disposition rate and ka come close, with their coefficients growing in
// opposite directions: in A, alpha, B, beta, ka the fit creeps for hundreds of iterations along
// a narrow valley. With d = alpha - ka and D = -A d the same curve reads
//   D t e^(-ka t) phi(d t) + B (e^(-beta t) - e^(-ka t)),   phi(x) = (1 - e^(-x)) / x,
// which stays smooth as d passes 0 (the limit where the two rates merge), so a
// Levenberg-Marquardt fit in (D, d, B, beta, ka) reaches the bottom of the valley in a few
// iterations.
#pragma once

#include <span>
#include <vector>

#include "engine/double_finish.h"

namespace felk {

// The model-9 fit from `from` (a fit of model 9) in the coordinates above, the disposition rate
// closest to ka taken as the one that merges with it. Where the bottom's |A| exceeds a bound
// (each of largest_coefficients times the highest concentration), the best point with |A| at
// that bound (to within the refit's last move of D) stands in for it. Returned as points of
// model 9 with their Wss (the clipped curve, as FitInDouble has it), one per bound in their
// order, or the bottom alone where it lies within the first; each is no worse than `from`, and
// points outside the domain are left out.
std::vector<DoubleFit> FitAcrossMergingAbsorption(const FitWorkspace& data, const DoubleFit& from,
                                                  std::span<const double> largest_coefficients,
                                                  int iteration_limit = 100);

}  // namespace felk
