// Text on the 640 x 200 graphics screen: captions, axis titles, tick labels and legends are
// drawn character by character as 8 x 8 glyphs put by exclusive or, so that drawing the same
// text a second time at the same place erases it. Shared by the output program and the
// specified computation program.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace felk {

enum GraphicsTextMode {
  kTextRight = 1,          // left to right from the top-left corner (x1, y1)
  kTextDown = 2,           // top to bottom, one character under the other, from (x1, y1)
  kTextCentredAcross = 3,  // left to right, centred in the box x1..x2, y1..y2
  kTextCentredDown = 4,    // top to bottom, centred in the box
};

// Coordinates are pixels (column x, row y) and are rounded to whole pixels per glyph.
void DrawGraphicsText(Platform& platform, int mode, double x1, double x2, double y1, double y2,
                      std::string_view text);

// One glyph with its top-left pixel at (x, y). Nothing is drawn unless x > 0 and y > 0 and the
// whole glyph fits on the screen.
void DrawGlyph(Platform& platform, double x, double y, unsigned char code);

}  // namespace felk
