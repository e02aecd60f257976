// The graphics screen drawn with Unicode braille characters, 2 x 4 dots a character cell,
// scaled to a terminal of rows x cols cells. A dot is set when any pixel it covers is set, so
// thin lines survive the scaling down.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace felk {

std::vector<std::u32string> BrailleRows(const Bitmap& bitmap, int rows, int cols);

}  // namespace felk
