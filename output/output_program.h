// The output program felkout: opens a study and shows its results on the screen and the printer.
#pragma once

#include "platform/platform.h"

namespace felk {

int RunOutput(Platform& platform);

}  // namespace felk
