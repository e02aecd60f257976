/*
 * Checks text drawing pixel by pixel on the 640 x 200 bitmap. DrawOn runs a drawing call on a
 * graphics screen and returns a copy of the pixels, which the tests compare with the font's own
 * rows or reduce to lit columns and counts. Expected positions are literal numbers that follow
 * from the centring formulas, with exact halves rounded up.
 */
#include "screens/graphics_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/font8x8.h"
#include "testing/test_console.h"

namespace felk {
namespace {

// Runs `draw` on a fresh graphics screen and hands back the bitmap it left.
Bitmap DrawOn(const std::function<void(Platform&)>& draw, const Bitmap* start = nullptr) {
  Bitmap pixels{};
  RunScripted(
      [&](Platform& platform) {
        platform.Screen(2);
        // The start picture is laid down before `draw` runs, so that glyphs put by exclusive or
        // combine with it.
        if (start) {
          for (int y = 0; y < kGraphicsHeight; ++y)
            for (int x = 0; x < kGraphicsWidth; ++x)
              if ((*start)[y][x]) platform.PSet(x, y);
        }
        draw(platform);
        // Copied while the platform is at hand; after the run only the copy is used.
        pixels = platform.Pixels();
        return 0;
      },
      "felkout", "");
  return pixels;
}

// True only if all 64 pixels match, the dark ones included, so a stray pixel from a neighbouring
// glyph fails too. There is no bounds check: x + 7 and y + 7 must lie inside the bitmap.
bool GlyphAt(const Bitmap& pixels, int x, int y, unsigned char code) {
  const auto& rows = FontGlyph(code);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      // The high bit is the leftmost pixel: column 0 shifts by 7, column 7 by 0.
      const bool want = (rows[r] >> (7 - c)) & 1;
      if (static_cast<bool>(pixels[y + r][x + c]) != want) return false;
    }
  return true;
}

int LitCount(const Bitmap& pixels) {
  int count = 0;
  for (const auto& row : pixels)
    for (auto p : row) count += p != 0;
  return count;
}

// The leftmost and rightmost lit columns, or {-1, -1} for a blank screen.
std::pair<int, int> LitColumns(const Bitmap& pixels) {
  int first = -1, last = -1;
  for (int x = 0; x < kGraphicsWidth; ++x)
    for (int y = 0; y < kGraphicsHeight; ++y)
      if (pixels[y][x]) {
        // Columns are scanned from the left, so the first hit fixes the left edge and each later
        // one moves the right edge. One lit pixel settles a column, hence the break.
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

TEST(GraphicsFontTest, PrintableCodesHaveGlyphsOthersAreBlank) {
  // The space, code 32, is checked by neither loop.
  for (int code = 33; code <= 126; ++code) {
    const auto& rows = FontGlyph(static_cast<std::uint8_t>(code));
    int bits = 0;
    // The rows are or-ed together, so the result is zero only if the whole glyph is blank.
    for (auto row : rows) bits |= row;
    EXPECT_NE(bits, 0) << "code " << code;
  }
  for (int code : {0, 10, 31, 128, 160, 255}) {
    for (auto row : FontGlyph(static_cast<std::uint8_t>(code))) EXPECT_EQ(row, 0) << code;
  }
  // Distinct shapes: no two printable characters look alike.
  for (int a = 33; a <= 126; ++a)
    for (int b = a + 1; b <= 126; ++b)
      EXPECT_NE(FontGlyph(static_cast<std::uint8_t>(a)),
                FontGlyph(static_cast<std::uint8_t>(b)))
          << a << " " << b;
}

TEST(GraphicsTextTest, ModeOneDrawsLeftToRightFromTopLeft) {
  // Mode 1 reads only x1 and y1; the zeros stand in the places of x2 and y2.
  const Bitmap pixels = DrawOn([](Platform& p) { DrawGraphicsText(p, 1, 100, 0, 50, 0, "AB"); });
  EXPECT_TRUE(GlyphAt(pixels, 100, 50, 'A'));
  EXPECT_TRUE(GlyphAt(pixels, 108, 50, 'B'));
}

TEST(GraphicsTextTest, ModeOneNearTheRightEdgeStopsAtTheScreenEnd) {
  const Bitmap pixels =
      DrawOn([](Platform& p) { DrawGraphicsText(p, 1, 600, 0, 20, 0, "ABCDEFGHIJ"); });
  // A to E start at 600, 608, 616, 624 and 632, and E fills the columns up to 639, the last one.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(GlyphAt(pixels, 600 + 8 * i, 20, 'A' + i)) << i;
  // Nothing of F (at 640) or later: the last lit column belongs to E at 632.
  const int last = LitColumns(pixels).second;
  EXPECT_GE(last, 632);
  EXPECT_LE(last, 639);
}

TEST(GraphicsTextTest, ModeTwoDrawsTopToBottomAndStopsAtTheBottom) {
  const Bitmap pixels = DrawOn([](Platform& p) { DrawGraphicsText(p, 2, 30, 0, 170, 0, "XYZW"); });
  EXPECT_TRUE(GlyphAt(pixels, 30, 170, 'X'));
  EXPECT_TRUE(GlyphAt(pixels, 30, 178, 'Y'));
  // Z is still drawn because 186 + 7 = 193 is within the screen.
  EXPECT_TRUE(GlyphAt(pixels, 30, 186, 'Z'));
  // W would start at 194: 194 + 7 exceeds 200, so the text ends with Z.
  for (int y = 194; y < kGraphicsHeight; ++y)
    for (int x = 30; x < 38; ++x) EXPECT_EQ(pixels[y][x], 0);
}

TEST(GraphicsTextTest, ModeThreeCentresInTheBox) {
  // 40 + 270 - 40 + 4.5 = 274.5, the half rounded up; y = 100 + 0 - 3.5 = 96.5.
  const Bitmap pixels =
      DrawOn([](Platform& p) { DrawGraphicsText(p, 3, 580, 40, 100, 100, "ABCDEFGHIJ"); });
  // The box is passed with its x ends reversed, 580 before 40, so this position also depends on
  // the swap that puts them in order.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(GlyphAt(pixels, 275 + 8 * i, 97, 'A' + i)) << i;
}

TEST(GraphicsTextTest, ModeThreeKeepsWhatFitsTheBox) {
  std::string text;
  // A hundred letters go to a box 360 - 200 = 160 pixels wide, which holds 160 / 8 = 20 of them.
  for (int i = 0; i < 100; ++i) text += static_cast<char>('A' + i % 26);
  const Bitmap pixels =
      DrawOn([&](Platform& p) { DrawGraphicsText(p, 3, 200, 360, 50, 60, text); });
  // 20 characters centred in 160 pixels: x = 200 + 80 - 80 + 4.5.
  const auto [first, last] = LitColumns(pixels);
  EXPECT_GE(first, 205);
  EXPECT_LT(last, 205 + 160);
  // The start at 204.5 rounds up to 205, and the row is 50 + 5 - 3.5 = 51.5, rounded up to 52. The
  // letters kept are the first 20, not the middle ones.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(GlyphAt(pixels, 205 + 8 * i, 52, text[i])) << i;
}

TEST(GraphicsTextTest, ModeFourCentresDownTheBox) {
  // y = 20 + 40 - 12 + 0.5 = 48.5 -> 49; x = 100 + 5 - 3.5 = 101.5 -> 102.
  const Bitmap pixels =
      DrawOn([](Platform& p) { DrawGraphicsText(p, 4, 100, 110, 20, 100, "ABC"); });
  EXPECT_TRUE(GlyphAt(pixels, 102, 49, 'A'));
  EXPECT_TRUE(GlyphAt(pixels, 102, 57, 'B'));
  EXPECT_TRUE(GlyphAt(pixels, 102, 65, 'C'));
}

TEST(GraphicsTextTest, DrawingTwiceLeavesTheScreenAsBefore) {
  Bitmap start{};
  // Row 98 runs through both texts: the one across covers rows 97 to 104, the one down rows 81 to
  // 120. The glyphs are thus laid over lit pixels as well as dark ones.
  for (int x = 0; x < kGraphicsWidth; x += 3) start[98][x] = 1;
  const Bitmap pixels = DrawOn(
      [](Platform& p) {
        for (int pass = 0; pass < 2; ++pass) {
          DrawGraphicsText(p, 3, 40, 580, 90, 110, "Time (h)");
          DrawGraphicsText(p, 4, 0, 20, 10, 190, "Conc.");
        }
      },
      &start);
  EXPECT_EQ(pixels, start);
}

TEST(GraphicsTextTest, GlyphsOffTheScreenOrOnItsEdgeAreNotDrawn) {
  struct Case {
    int mode;
    double x, y;
    const char* text;
    const char* why;
  };
  // The limits are met from just outside. At x = 633 the glyph would end at 640, past column 639.
  // At y = 193 DrawDown still passes the character on, since 193 + 7 is not above 200, and
  // DrawGlyph turns it down because the last row is 199.
  const std::vector<Case> cases = {
      {1, 0, 10, "M", "x = 0 is not inside"},
      {1, 10, 0, "M", "y = 0 is not inside"},
      {1, -5, 10, "MMMM", "a negative start consumes the text without advancing"},
      {1, 633, 10, "MM", "x + 7 beyond 639"},
      {2, 10, 193, "MM", "y + 7 beyond 199"},
      {2, 10, -100, "MM", "far above the screen"},
      {1, 1e30, 1e30, "MM", "far off"},
  };
  for (const Case& c : cases) {
    const Bitmap pixels =
        DrawOn([&](Platform& p) { DrawGraphicsText(p, c.mode, c.x, 0, c.y, 0, c.text); });
    // The count covers the whole screen, so a glyph that was clipped or moved to fit would fail as
    // well.
    EXPECT_EQ(LitCount(pixels), 0) << c.why;
  }
}

}  // namespace
}  // namespace felk
