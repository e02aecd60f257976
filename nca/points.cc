/*
 * Joins the study's units into composed unit strings, and records a quantity as a finite value or
 * as missing with a reason.
 */
#include "nca/points.h"

#include <cmath>

namespace felk::nca {

ComposedUnits Compose(const NcaUnits& u) {
  return {u.time,
          u.conc,
          "1/" + u.time,
          "(" + u.conc + ")*" + u.time,
          "(" + u.conc + ")*" + u.time + "^2",
          u.dose + "/" + u.time + "/(" + u.conc + ")",
          "(" + u.dose + ")/(" + u.conc + ")"};
}

NcaQuantity Known(double v, const std::string& unit) {
  if (!std::isfinite(v)) return {std::nullopt, unit, "not finite"};
  return {v, unit, ""};
}

void Missing(const std::string& why, std::initializer_list<NcaQuantity*> quantities) {
  for (NcaQuantity* q : quantities) {
    // The unit is left alone, so a missing quantity still carries it.
    q->value.reset();
    q->reason = why;
  }
}

}  // namespace felk::nca
