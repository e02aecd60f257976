// The engine's verdict on a stored fit record (JudgeFit), for the export: the reasons why its
// parameters are not identifiable. And, for a moment record, the intervals where the spline
// went below zero and trapezoids gave the areas.
#pragma once

#include <string>
#include <vector>

#include "study_files/data_file.h"
#include "study_files/results_file.h"

namespace felk::tool {

// The fit of `record` judged on its data record; route_code is the study's route.
std::vector<std::string> FitWarnings(int route_code, const ResultsRecord& record,
                                     const CtRecord& data);

// The moments of `data` recomputed: one warning per interval where the spline went below zero,
// with the times in time_unit.
std::vector<std::string> MomentWarnings(int route_code, const CtRecord& data,
                                        const std::string& time_unit);

}  // namespace felk::tool
