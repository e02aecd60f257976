// The 8 x 8 character font of the graphics texts: row 0 (top) first, the most significant bit
// of a row is its leftmost pixel. Codes 32 to 127 have glyphs; all other codes are blank.
#pragma once

#include <array>
#include <cstdint>

namespace felk {

const std::array<std::uint8_t, 8>& GraphicsGlyph(std::uint8_t code);

}  // namespace felk
