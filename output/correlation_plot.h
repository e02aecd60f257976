// The diagnostic plots of a fitted record (PlotDiagnostics in menu_actions.h) and the weighted
// residual they show.
#pragma once

#include "pk/output_study.h"
#include "platform/platform.h"

namespace felk {

enum class DiagnosticPlot { Correlation, ResidualsByTime, ResidualsByCalculated };

// Draws one of the three plots of the current record on a cleared graphics screen, "PLOTTING"
// still shown; PlotDiagnostics (menu_actions.h) shows all three, each ended by tone and key.
void DrawDiagnosticPlot(Platform& platform, const OutputStudy& study, DiagnosticPlot plot);

// (C - Ccal) x f with f = 1, 1/sqrt(C) or 1/C for WeightCode 0, 1, 2; NaN where f has no
// value (an observed concentration of 0 or below under the weights 1/C and 1/C^2).
float WeightedResidual(int weight_code, float observed, float calculated);

}  // namespace felk
