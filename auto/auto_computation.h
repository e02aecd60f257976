// The automatic computation program felkauto: the mean data of every dosage group of a study,
// every model of the route with the three weights, and the moments, at fixed results records.
#pragma once

#include "platform/platform.h"

namespace felk {

int RunAutoComputation(Platform& p);

}  // namespace felk
