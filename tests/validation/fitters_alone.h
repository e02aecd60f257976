// For information: each of the package's fitters alone (Simplex, Marquardt, Hartley), started
// from the batch computation's initial estimates, without the finish, counted as the batch
// fits are against the best known points.
#pragma once

#include <array>
#include <ostream>
#include <vector>

#include "tests/validation/comparison.h"

namespace felk::validation {

struct FitterPoint {
  bool Finished = false;
  ParamVector Params{};  // in the profile's model
};

// [fit of `fits`][0 Simplex, 1 Marquardt, 2 Hartley]
using FitterPoints = std::vector<std::array<FitterPoint, 3>>;

FitterPoints FitEachFitterAlone(const std::vector<Profile>& profiles,
                                const std::vector<FitComparison>& fits);

// Per model: how many fits each fitter alone ends within reach of the best known point.
void PrintFittersAlone(const std::vector<Profile>& profiles, const std::vector<FitComparison>& fits,
                       const FitterPoints& points, std::ostream& out);

}  // namespace felk::validation
