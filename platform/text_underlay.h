// What the graphics screen holds beneath the text printed onto it. A character printed on the
// graphics screen replaces the 8 x 8 pixels of its cell; the underlay keeps those pixels, and
// every pixel drawn into the cell afterwards, so that erasing the text gives back the picture
// without it.
#pragma once

#include <array>
#include <cstdint>

namespace felk {

constexpr int kUnderlayRows = 25, kUnderlayCols = 80;  // 8 x 8 cells of 640 x 200 pixels

template <typename Bitmap>
class TextUnderlay {
 public:
  void Clear() { covered_ = {}; }
  // Before text replaces the cell (row, col): the first text keeps what lay beneath.
  void Cover(int row, int col, const Bitmap& bitmap) {
    if (!InCells(row, col) || covered_[row - 1][col - 1]) return;
    covered_[row - 1][col - 1] = true;
    ForCellPixels(row, col, [&](int x, int y) { under_[y][x] = bitmap[y][x]; });
  }
  // A pixel drawn (value 0 or 1) or toggled: kept beneath the text that covers it.
  void Set(int x, int y, std::uint8_t value) {
    if (Covers(x, y)) under_[y][x] = value;
  }
  void Toggle(int x, int y) {
    if (Covers(x, y)) under_[y][x] ^= 1;
  }
  // Gives the cell back its pixels without the text; false when no text covers it.
  bool Uncover(int row, int col, Bitmap& bitmap) {
    if (!InCells(row, col) || !covered_[row - 1][col - 1]) return false;
    covered_[row - 1][col - 1] = false;
    ForCellPixels(row, col, [&](int x, int y) { bitmap[y][x] = under_[y][x]; });
    return true;
  }

 private:
  static bool InCells(int row, int col) {
    return row >= 1 && row <= kUnderlayRows && col >= 1 && col <= kUnderlayCols;
  }
  bool Covers(int x, int y) const {
    return x >= 0 && y >= 0 && x < 8 * kUnderlayCols && y < 8 * kUnderlayRows &&
           covered_[y / 8][x / 8];
  }
  template <typename Visit>
  static void ForCellPixels(int row, int col, Visit visit) {
    for (int y = 8 * (row - 1); y < 8 * row; ++y)
      for (int x = 8 * (col - 1); x < 8 * col; ++x) visit(x, y);
  }

  std::array<std::array<bool, kUnderlayCols>, kUnderlayRows> covered_{};
  Bitmap under_{};
};

}  // namespace felk
