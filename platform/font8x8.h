// The 8 x 8 character cells of the graphics screen: row 0 first, most significant bit
// leftmost, as the text on the 640 x 200 screen is drawn.
#pragma once

#include <array>
#include <cstdint>

namespace felk {

const std::array<std::uint8_t, 8>& FontGlyph(std::uint8_t code);

}  // namespace felk
