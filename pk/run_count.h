// The run test of a record: the number of changes of sign along its residuals C(cal) - C(obs).
#pragma once

#include <vector>

#include "pk/output_study.h"

namespace felk {

// Signs of C(cal) - C(obs): "+" when greater than 0, else "-" (a zero residual counts as "-").
int CountSignChanges(const std::vector<float>& cal_minus_obs);
// The run test of study.Record over the observations of study.Data.
int RunCount(const OutputStudy& study);

}  // namespace felk
