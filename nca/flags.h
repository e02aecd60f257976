// The quality flags of a terminal line: too much of AUCinf extrapolated, a poor fit, a window
// shorter than two half-lives.
#pragma once

#include <string>
#include <vector>

#include "nca/nca.h"

namespace felk::nca {

// "% extrapolated above 20", "adjusted R² below 0.9", "span below 2", in that order; none for
// values that are missing.
std::vector<std::string> QualityFlags(const NcaResult& r);

}  // namespace felk::nca
