// The diagnostic plots of a fitted record (PlotDiagnostics in menu_actions.h) and the weighted
// residual they show.
#pragma once

namespace felk {

// (C - Ccal) x f with f = 1, 1/sqrt(C) or 1/C for WeightCode 0, 1, 2; NaN where f has no
// value (an observed concentration of 0 or below under the weights 1/C and 1/C^2).
float WeightedResidual(int weight_code, float observed, float calculated);

}  // namespace felk
