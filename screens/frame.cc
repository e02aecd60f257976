/*
 * Draws a double-line box, each horizontal edge as one string and the sides cell by cell.
 */
#include "screens/frame.h"

namespace felk {

void DrawDoubleFrame(Platform& p, int top, int bottom, int left, int right) {
  // Columns 2 and 79 give 76 cells; right must be greater than left, or the cast wraps to a huge
  // count.
  const auto inner = static_cast<std::size_t>(right - left - 1);
  p.PrintAt(top, left, Cp437(201) + Cp437(205, inner) + Cp437(187));
  for (int row = top + 1; row < bottom; ++row) {
    p.PrintAt(row, left, Cp437(186));
    p.PrintAt(row, right, Cp437(186));
  }
  p.PrintAt(bottom, left, Cp437(200) + Cp437(205, inner) + Cp437(188));
}

}  // namespace felk
