// The launcher's update of the flag file "SIMPLE" before an option.
#pragma once

#include "platform/status.h"

namespace felk {

// Writes the flag only when the file does not already hold `flag`: a folder that cannot be
// written (read-only, or a full disk) can still be browsed with the options that keep the flag,
// and with those of flag 0 where there is no flag file (read as 0).
Status UpdateSimplifiedFlag(int flag);

}  // namespace felk
