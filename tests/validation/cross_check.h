// The second, independent method behind every reference optimum: many random starts of a
// plain Levenberg-Marquardt on all parameters at once, in long double, with its own curves.
// It shares with the reference only the data and the weights.
#pragma once

#include <vector>

#include "tests/validation/reference_fit.h"
#include "tests/validation/reference_least_squares.h"

namespace felk::validation {

// Levenberg-Marquardt in long double inside the box [lower, upper] (central differences); the
// point it ends at.
std::vector<double> LongDoubleLevenbergMarquardt(const ResidualFunction& f, std::vector<double> x,
                                                 const std::vector<double>& lower,
                                                 const std::vector<double>& upper,
                                                 int max_iterations = 400);

// The cross-check of a linear model (1-9): `starts` random starts, rates log-uniform over the
// data's time scales, the lag uniform from 0 to the peak sample, the coefficients of each start
// solved once. The result's Wss is ReferenceWss of its point, its verdicts as FitReference's.
ReferenceFit CrossCheckLinear(const ReferenceProblem& problem, unsigned seed, int starts = 40);

}  // namespace felk::validation
