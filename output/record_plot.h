// The concentration-time plot of one fitted record (normal or logarithmic scale).
#pragma once

#include "pk/output_study.h"
#include "platform/platform.h"

namespace felk {

// Draws the whole picture on the graphics screen, "PLOTTING" still shown; PlotRecord
// (menu_actions.h) adds the end of the plot and the return to the text screen.
void DrawRecordPlot(Platform& platform, const OutputStudy& study, bool log_scale);

}  // namespace felk
