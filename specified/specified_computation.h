// The specified computation program felkspec: one data record computed with the algorithm,
// model, weight, precision and initial values the user chooses, stored at the record number
// the user types.
#pragma once

#include "platform/platform.h"

namespace felk {

int RunSpecifiedComputation(Platform& p);

}  // namespace felk
