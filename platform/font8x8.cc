#include "platform/font8x8.h"

namespace felk {

const std::array<std::uint8_t, 8>& FontGlyph(std::uint8_t code) {
  static const std::array<std::uint8_t, 8> kBlank{};
  static const std::array<std::uint8_t, 8> kBox{0x7E, 0x42, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00};
  return (code == ' ' || code == 0) ? kBlank : kBox;
}

}  // namespace felk
