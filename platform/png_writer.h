// Finished plots as PNG files: 640 x 400 pixels, two colours (white on black), each row of
// the 640 x 200 screen drawn twice because its pixels were twice as tall as wide.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/status.h"

namespace felk {

// Writes `bitmap` as a PNG file at `path` (created anew; an existing file is an error).
Status WritePlotPng(const std::string& path, const Bitmap& bitmap);
// Saves the plot in `dir` (created when missing) as "<program>-<NNN>.png", NNN the first
// unused number from 001. Returns the file's path, or empty with `status` saying why.
std::string SavePlot(const std::string& dir, const std::string& program, const Bitmap& bitmap,
                     Status* status = nullptr);

}  // namespace felk
