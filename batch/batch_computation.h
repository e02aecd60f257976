// The batch computation program felkbat: every subject of a study with the model and weight
// chosen per dosage group, each with its fit record and its moments record.
#pragma once

#include "platform/platform.h"

namespace felk {

int RunBatchComputation(Platform& p);

}  // namespace felk
