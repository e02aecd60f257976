// The best in-domain points known for a validation set, kept in a file beside its profiles
// (profiles.csv -> profiles_best.csv): one line per profile and weight with the point's
// parameters in full precision and where it came from. A point is taken only after its Wss has
// been computed again from its parameters and it lies inside the model's domain, so the file
// can only make the count stricter; `felk_validation --record` rewrites it with every better
// point found, so the best known point can only improve.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "tests/validation/reference_objective.h"

namespace felk::validation {

struct KnownPoint {
  ParamVector Params{};
  double Wss = 0;      // as written; the reader computes it again
  std::string Source;  // "reference", "cross-check", "package"
};

using KnownPoints = std::map<std::pair<int, int>, KnownPoint>;  // (profile id, weight code)

std::string KnownPointsPath(const std::string& set_path);

// A missing file gives no points and true; a malformed line false with `error`.
bool LoadKnownPoints(const std::string& path, KnownPoints& points, std::string& error);
bool SaveKnownPoints(const std::string& path, const KnownPoints& points, std::string& error);

}  // namespace felk::validation
