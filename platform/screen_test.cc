// The screen model: text, cursor, colours, scrolling, print zones, typed lines and graphics.
#include <gtest/gtest.h>

#include "platform/font8x8.h"
#include "testing/test_console.h"

namespace felk {
namespace {

// Runs `body` on a scripted platform with `keys` and returns the run.
ScriptRun RunBody(const std::function<void(Platform&)>& body, const std::string& keys = "") {
  return RunScripted(
      [&](Platform& p) {
        body(p);
        return 0;
      },
      "test", keys);
}

TEST(ScreenTest, PrintsInColoursAndReadsCellsBack) {
  ScriptRun run = RunBody([](Platform& p) {
    p.Color(7, 9, 3);
    p.Cls();
    EXPECT_EQ(p.Border(), 3);
    p.Color(14, 1);
    p.PrintAt(23, 25, "Press [");
    p.Color(12 + 16, 1);
    p.Print("ANY KEY");
    EXPECT_EQ(p.CursorRow(), 23);
    EXPECT_EQ(p.CursorCol(), 39);
    EXPECT_EQ(p.CellAt(23, 25).ch, 'P');
    EXPECT_EQ(p.CellAt(23, 25).fg, 14);
    EXPECT_EQ(p.CellAt(23, 32).fg, 28);  // blinking light red
    EXPECT_EQ(p.CellAt(1, 1).bg, 9);      // the background as set, shown as blue
    EXPECT_EQ(p.RowText(23, 25, 38), "Press [ANY KEY");
  });
  EXPECT_EQ(run.FinalRow(23), std::string(24, ' ') + "Press [ANY KEY");
}

TEST(ScreenTest, EightyCharactersFillOneRowAndTheScreenScrolls) {
  RunBody([](Platform& p) {
    p.Cls();
    p.PrintLine(std::string(80, 'a'));
    EXPECT_EQ(p.CursorRow(), 2);  // no empty row after a full one
    EXPECT_EQ(p.CursorCol(), 1);
    p.Print(std::string(81, 'b'));
    EXPECT_EQ(p.CursorRow(), 3);
    EXPECT_EQ(p.CharAt(3, 1), 'b');
    p.Locate(25, 1);
    p.PrintLine("last");
    EXPECT_EQ(p.CursorRow(), 25);
    EXPECT_EQ(p.RowText(24, 1, 4), "last");
    EXPECT_EQ(p.CharAt(1, 1), 'b');  // row 1 scrolled away
    p.Locate(25, 80);
    p.Print("z");  // the last cell does not scroll
    EXPECT_EQ(p.RowText(24, 1, 4), "last");
  });
}

TEST(ScreenTest, TabAndZones) {
  RunBody([](Platform& p) {
    p.Cls();
    p.Print("ab");
    p.NextZone();
    EXPECT_EQ(p.CursorCol(), 15);
    p.NextZone();
    EXPECT_EQ(p.CursorCol(), 29);
    p.Tab(40);
    EXPECT_EQ(p.CursorCol(), 40);
    p.Tab(10);  // already past: next row
    EXPECT_EQ(p.CursorRow(), 2);
    EXPECT_EQ(p.CursorCol(), 10);
    p.Locate(3, 72);
    p.NextZone();  // no zone left on the row
    EXPECT_EQ(p.CursorRow(), 4);
    EXPECT_EQ(p.CursorCol(), 1);
  });
}

TEST(ScreenTest, TypedLineEchoesAndEditsWithBackspace) {
  ScriptRun run = RunBody(
      [](Platform& p) {
        p.Cls();
        p.PrintAt(5, 10, "? ");
        EXPECT_EQ(p.InputLine(), "12");
        EXPECT_EQ(p.CursorRow(), 6);
        EXPECT_EQ(p.CursorCol(), 1);
        EXPECT_EQ(p.InputLine(3), "abc");  // at most three characters are taken
        EXPECT_EQ(p.InputLine(), "");
      },
      "13\x08" "2\r" "ab\x1b[Acd\n" "\r\n");
  EXPECT_EQ(run.FinalRow(5), "         ? 12");
  EXPECT_EQ(run.FinalRow(6), "abc");
  EXPECT_EQ(run.status, 0);
}

TEST(ScreenTest, GraphicsPrimitives) {
  RunBody([](Platform& p) {
    p.Screen(2);
    EXPECT_TRUE(p.InGraphics());
    p.PSet(0, 0);
    p.PSet(-1, 5);      // ignored
    p.PSet(640, 199);   // ignored
    EXPECT_TRUE(p.Point(0, 0));
    p.Line(10, 10, 20, 15);
    EXPECT_TRUE(p.Point(10, 10));
    EXPECT_TRUE(p.Point(20, 15));
    p.Line(-2000000000, 100, 2000000000, 100);  // far-off end points: clipped, fast
    EXPECT_TRUE(p.Point(0, 100));
    EXPECT_TRUE(p.Point(639, 100));
    p.Box(100, 50, 200, 80);
    EXPECT_TRUE(p.Point(150, 50));
    EXPECT_TRUE(p.Point(200, 65));
    EXPECT_FALSE(p.Point(150, 65));
    p.Circle(320, 100, 120);
    EXPECT_TRUE(p.Point(440, 100));
    EXPECT_TRUE(p.Point(320, 50));  // y radius 120 * 5 / 12
    const std::array<std::uint8_t, 8> glyph{0x80, 0, 0, 0, 0, 0, 0, 0x01};
    p.PutXor(300, 20, glyph);
    EXPECT_TRUE(p.Point(300, 20));
    EXPECT_TRUE(p.Point(307, 27));
    p.PutXor(300, 20, glyph);  // a second put erases it
    EXPECT_FALSE(p.Point(300, 20));
    EXPECT_FALSE(p.Point(307, 27));
    p.PutXor(636, 196, glyph);  // partly off the screen
    EXPECT_TRUE(p.Point(636, 196));
    p.Screen(0);
    EXPECT_FALSE(p.Point(0, 0));  // switching clears
  });
}

TEST(ScreenTest, TextOnTheGraphicsScreenIsDrawnInCells) {
  RunBody([](Platform& p) {
    p.Screen(2);
    p.PrintAt(2, 3, "A");
    bool any = false;
    for (int y = 8; y < 16; ++y)
      for (int x = 16; x < 24; ++x) any = any || p.Point(x, y);
    EXPECT_TRUE(any);
    EXPECT_EQ(p.CharAt(2, 3), 'A');
  });
}

// Erasing text gives back what was drawn beneath it and into its cells while it stood there,
// on the graphics screen; on the text screen it is a print of blanks.
TEST(ScreenTest, ErasedTextGivesBackThePixelsBeneathIt) {
  RunBody([](Platform& p) {
    p.Screen(2);
    p.Line(0, 9, 639, 9);       // beneath the text, before it
    p.PrintAt(2, 2, "PLOTTING");
    p.PSet(20, 12);             // into the text, while it stands
    p.PutXor(32, 8, {0xff, 0, 0, 0, 0, 0, 0, 0});  // xor over it
    p.PSet(200, 12);            // beside it, far from the text
    Bitmap expected{};
    for (int x = 0; x < 640; ++x) expected[9][x] = 1;
    expected[12][20] = 1;
    for (int x = 32; x < 40; ++x) expected[8][x] = 1;
    expected[12][200] = 1;
    p.EraseText(2, 2, 8);
    EXPECT_EQ(p.Pixels(), expected);
    EXPECT_EQ(p.RowText(2, 1, 10), std::string(10, ' '));
    EXPECT_EQ(p.CursorCol(), 10);
    // Erased once: a second erase of cells no text covers changes no pixel.
    p.EraseText(2, 2, 8);
    EXPECT_EQ(p.Pixels(), expected);
    // A clear forgets what lay beneath: text printed afterwards erases to a blank picture.
    p.GraphicsClear();
    p.PrintAt(2, 2, "AB");
    p.EraseText(2, 2, 2);
    EXPECT_EQ(p.Pixels(), Bitmap{});
  });
  RunBody([](Platform& p) {
    p.PrintAt(4, 5, "PLOTTING");
    p.EraseText(4, 5, 8);
    EXPECT_EQ(p.RowText(4, 5, 12), std::string(8, ' '));
    EXPECT_EQ(p.Pixels(), Bitmap{});
  });
}

}  // namespace
}  // namespace felk
