// The package's 8 x 8 font, for every character on the graphics screen: the text printed at
// text positions and the texts drawn at pixel positions. Row 0 first, most significant bit
// leftmost. Letters and signs are drawn in font_ascii.cc, line and block characters computed.
#pragma once

#include <array>
#include <cstdint>

namespace felk {

const std::array<std::uint8_t, 8>& FontGlyph(std::uint8_t code);

}  // namespace felk
