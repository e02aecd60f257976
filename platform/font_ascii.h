// The printable characters 32-127 of the package's own 8 x 8 font: row 0 (top) first, the most
// significant bit of a row is its leftmost pixel.
#pragma once

#include <array>
#include <cstdint>

namespace felk {

// The glyph of `code`, or nullptr outside 32-127.
const std::array<std::uint8_t, 8>* AsciiGlyph(std::uint8_t code);

}  // namespace felk
