#include "platform/braille.h"

#include <algorithm>

namespace felk {
namespace {

// Bit of the braille dot in column dx (0-1) and row dy (0-3) of a cell.
constexpr int kDotBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

}  // namespace

std::vector<std::u32string> BrailleRows(const Bitmap& bitmap, int rows, int cols) {
  std::vector<std::u32string> out;
  if (rows <= 0 || cols <= 0) return out;
  const long dots_x = 2L * cols, dots_y = 4L * rows;
  // For each dot column, the first pixel column it covers (and one past the last).
  auto from_x = [&](long d) { return static_cast<int>(d * kGraphicsWidth / dots_x); };
  auto from_y = [&](long d) { return static_cast<int>(d * kGraphicsHeight / dots_y); };
  for (int r = 0; r < rows; ++r) {
    std::u32string line(static_cast<std::size_t>(cols), U'\u2800');
    for (int c = 0; c < cols; ++c) {
      int bits = 0;
      for (int dy = 0; dy < 4; ++dy) {
        long ty = 4L * r + dy;
        int y0 = from_y(ty), y1 = std::max(from_y(ty + 1), y0 + 1);
        for (int dx = 0; dx < 2; ++dx) {
          long tx = 2L * c + dx;
          int x0 = from_x(tx), x1 = std::max(from_x(tx + 1), x0 + 1);
          bool on = false;
          for (int y = y0; y < y1 && y < kGraphicsHeight && !on; ++y)
            for (int x = x0; x < x1 && x < kGraphicsWidth && !on; ++x) on = bitmap[y][x] != 0;
          if (on) bits |= kDotBit[dy][dx];
        }
      }
      line[static_cast<std::size_t>(c)] = static_cast<char32_t>(0x2800 + bits);
    }
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace felk
