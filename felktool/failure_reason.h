// Why a computation wrote a failure record, told from the record's data as far as it can be.
#pragma once

#include <string>

#include "study_files/data_file.h"

namespace felk::tool {

std::string FitFailureReason(const CtRecord& data, int model_no, int route_code);
std::string MomentsFailureReason(const CtRecord& data, int route_code);

}  // namespace felk::tool
