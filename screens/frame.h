// The double-line frame every program draws its screens in (code page 437: 201 205 187 / 186 /
// 200 188).
#pragma once

#include "platform/platform.h"

namespace felk {

// A frame with its corners at rows top and bottom, columns left and right, in the current
// colours.
void DrawDoubleFrame(Platform& p, int top, int bottom, int left, int right);

}  // namespace felk
