// Why a computation wrote a failure record, told from the record's data as far as it can be,
// and which models a study's route can take.
#pragma once

#include <string>

#include "study_files/data_file.h"

namespace felk::tool {

std::string FitFailureReason(const CtRecord& data, int model_no, int route_code);
std::string MomentsFailureReason(const CtRecord& data, int route_code);

// Empty when model_no is a model of the route; else why not, naming the route's models.
std::string ModelRouteMismatch(int model_no, int route_code);

}  // namespace felk::tool
