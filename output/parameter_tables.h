// The parameter tables of the current record: the screen table of the display of individual
// data and the printer table of the individual-record printout; and the batch tables of every
// group's subjects with their mean, S.D. and S.E.
#pragma once

#include "pk/output_study.h"
#include "platform/platform.h"

namespace felk {

void ShowParameterTable(Platform& platform, OutputStudy& study);
void PrintParameterTable(Platform& platform, OutputStudy& study);

// Primary parameters of the subjects' fits, then their secondary parameters in pages of six;
// returns the first damaged record met.
Status PrintBatchParameterTables(Platform& platform, OutputStudy& study);

}  // namespace felk
