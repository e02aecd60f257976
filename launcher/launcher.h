// The launcher `felk`: title screen, main menu, the flag file, the start of the program of the
// chosen option, and the model definitions viewer.
#pragma once

#include "platform/platform.h"

namespace felk {

int RunLauncher(Platform& p);

}  // namespace felk
