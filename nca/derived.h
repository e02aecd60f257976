// The values that follow from the terminal line and the areas: lambda-z and its window, the
// half-life and span, the areas extrapolated to infinity, MRT, clearance and volumes, and the
// partial area that runs past Tlast along the terminal line.
#pragma once

#include <string>
#include <vector>

#include "nca/areas.h"
#include "nca/window_search.h"

namespace felk::nca {

// What the derived values are worked out from: the last observed value and its time, and the
// areas to it.
struct LastObserved {
  double clast = 0, tlast = 0;
  Areas areas;
};

// Sets the window, lambda-z and every value after it in `r`.
void SetTerminalValues(NcaResult& r, const std::vector<Point>& window, const LogLine& line,
                       const LastObserved& last, const NcaCurve& curve, const ComposedUnits& u);

// Marks every value that needs the terminal line missing, for `why`.
void MarkNoTerminalLine(NcaResult& r, const std::string& why, int route_code);

// The partial area of the options' interval into r.auc_interval; past Tlast the curve goes on
// along the terminal line from Clast.
void SetIntervalArea(NcaResult& r, const std::vector<Point>& area_curve, AucMethod method,
                     const LastObserved& last, const ComposedUnits& u);

}  // namespace felk::nca
