// The criteria of goodness of fit of the current record: the screen of the display of
// individual data and the block of the individual-record printout.
#pragma once

#include "pk/output_study.h"
#include "platform/platform.h"

namespace felk {

void ShowGoodnessOfFit(Platform& platform, OutputStudy& study);
void PrintGoodnessOfFit(Platform& platform, OutputStudy& study);

}  // namespace felk
