// What the parts of the analysis share: an observed point, the units composed from the study's,
// and a value set or marked missing with its reason.
#pragma once

#include <initializer_list>
#include <string>

#include "nca/nca.h"

namespace felk::nca {

struct Point {
  double t = 0, c = 0;
};

struct ComposedUnits {
  std::string time, conc, rate, auc, aumc, clearance, volume;
};
ComposedUnits Compose(const NcaUnits& units);

// `v` with its unit, or missing as "not finite".
NcaQuantity Known(double v, const std::string& unit);
// Each quantity loses its value and gives `why`.
void Missing(const std::string& why, std::initializer_list<NcaQuantity*> quantities);

}  // namespace felk::nca
