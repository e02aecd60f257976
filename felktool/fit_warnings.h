// The engine's verdict on a stored fit record (JudgeFit), for the export: the reasons why its
// parameters are not identifiable.
#pragma once

#include <string>
#include <vector>

#include "study_files/data_file.h"
#include "study_files/results_file.h"

namespace felk::tool {

// The fit of `record` judged on its data record; route_code is the study's route.
std::vector<std::string> FitWarnings(int route_code, const ResultsRecord& record,
                                     const CtRecord& data);

}  // namespace felk::tool
