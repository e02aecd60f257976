// The data-entry program felkin: the INPUT MENU and its operations, or, in the simplified
// system, the input of one curve followed by the auto computation program.
#pragma once

#include "platform/platform.h"

namespace felk {

int RunDataEntry(Platform& p);

}  // namespace felk
