#include "platform/braille.h"

#include <gtest/gtest.h>

#include <memory>

namespace felk {
namespace {

TEST(BrailleTest, ScalesTheBitmapToTheTerminal) {
  auto bitmap = std::make_unique<Bitmap>();
  auto rows = BrailleRows(*bitmap, 25, 80);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], std::u32string(80, U'\u2800'));

  (*bitmap)[0][0] = 1;      // top-left dot of the first cell
  (*bitmap)[199][639] = 1;  // bottom-right dot of the last cell
  rows = BrailleRows(*bitmap, 25, 80);
  EXPECT_EQ(rows[0][0], U'\u2801');
  EXPECT_EQ(rows[24][79], U'\u2880');

  // A one-pixel line still shows on a terminal much smaller than the bitmap.
  for (int x = 0; x < kGraphicsWidth; ++x) (*bitmap)[101][x] = 1;
  rows = BrailleRows(*bitmap, 10, 20);
  ASSERT_EQ(rows.size(), 10u);
  for (char32_t c : rows[5]) EXPECT_NE(c & 0xFF, 0u);
  // And on a larger one every cell of its row has a dot.
  rows = BrailleRows(*bitmap, 60, 200);
  int cells_with_dots = 0;
  for (const auto& row : rows)
    for (char32_t c : row) cells_with_dots += (c != U'\u2800');
  EXPECT_GE(cells_with_dots, 200);
}

}  // namespace
}  // namespace felk
