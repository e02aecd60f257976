#include "platform/font8x8.h"

#include "platform/font_ascii.h"

#include <vector>

namespace felk {
namespace {

using Glyph = std::array<std::uint8_t, 8>;

// Line characters 179-218 by the line running up, down, left and right of the centre:
// 0 none, 1 single, 2 double.
struct BoxLines {
  int up, down, left, right;
};
constexpr BoxLines kBox[40] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0},  // 179-183
    {0, 1, 2, 0}, {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0},  // 184-188
    {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1},  // 189-193
    {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2},  // 194-198
    {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}, {0, 2, 2, 2},  // 199-203
    {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1},  // 204-208
    {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2},  // 209-213
    {0, 2, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},  // 214-218
};

Glyph BoxGlyph(const BoxLines& b) {
  Glyph g{};
  // Single lines run through column 3-4 and row 4; double lines through columns 2 and 5 and
  // rows 3 and 5.
  auto vertical = [&](int kind, int from, int to) {
    std::uint8_t bits = kind == 1 ? 0x18 : 0x24;
    for (int r = from; r <= to; ++r) g[r] |= bits;
  };
  auto horizontal = [&](int kind, std::uint8_t span) {
    if (kind == 1) g[4] |= span;
    if (kind == 2) g[3] |= span, g[5] |= span;
  };
  if (b.up) vertical(b.up, 0, 4);
  if (b.down) vertical(b.down, 4, 7);
  if (b.left) horizontal(b.left, 0xF8);
  if (b.right) horizontal(b.right, 0x1F);
  return g;
}

std::vector<Glyph> BuildFont() {
  // Characters the font does not draw (control codes, accented letters) show blank.
  std::vector<Glyph> font(256, Glyph{});
  for (int c = 32; c <= 127; ++c) font[c] = *AsciiGlyph(static_cast<std::uint8_t>(c));
  for (int c = 179; c <= 218; ++c) font[c] = BoxGlyph(kBox[c - 179]);
  // The frame characters of the package's screens, drawn as nested double lines.
  font[201] = {0x00, 0x00, 0x00, 0x3F, 0x20, 0x27, 0x24, 0x24};
  font[187] = {0x00, 0x00, 0x00, 0xFC, 0x04, 0xE4, 0x24, 0x24};
  font[200] = {0x24, 0x24, 0x24, 0x27, 0x20, 0x3F, 0x00, 0x00};
  font[188] = {0x24, 0x24, 0x24, 0xE4, 0x04, 0xFC, 0x00, 0x00};
  font[176] = {0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88};
  font[177] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  font[178] = {0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77};
  font[219] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  font[220] = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
  font[221] = {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};
  font[222] = {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F};
  font[223] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
  font[249] = {0x00, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00, 0x00};
  font[250] = {0x00, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00};
  font[254] = {0x00, 0x00, 0x3C, 0x3C, 0x3C, 0x3C, 0x00, 0x00};
  font[255] = Glyph{};
  return font;
}

}  // namespace

const std::array<std::uint8_t, 8>& FontGlyph(std::uint8_t code) {
  static const std::vector<Glyph> font = BuildFont();
  return font[code];
}

}  // namespace felk
