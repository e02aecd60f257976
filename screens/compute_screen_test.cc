/*
 * Runs the screen helpers as small programs on a scripted console that feeds them a string of
 * keys. Cell colours, characters and the cursor are checked inside the program while its screen is
 * live; the rows left at the end are read from the returned ScriptRun. Expected list lines are
 * built with the same picture strings that ShowDataList is given, so the tests check placement and
 * choice of points rather than number formatting.
 */
#include "screens/compute_screen.h"

#include <gtest/gtest.h>

#include "testing/test_console.h"
#include "study_files/number_text.h"

namespace felk::compute {
namespace {

constexpr DataListFormat kFormat = {"No.  Time  Conc.", "##  ", "####.##  ", "####.##"};

// Fills elements 1 to points, the range ShowDataList reads. Point 4, for example, has time 4 and
// concentration 25.
FitWorkspace CurveOf(int points) {
  FitWorkspace ws;
  ws.PairCount = points;
  for (int k = 1; k <= points; ++k) {
    ws.Times[k] = static_cast<float>(k);
    ws.Concentrations[k] = 100.0f / static_cast<float>(k);
  }
  return ws;
}

std::string ExpectedPoint(int k) {
  const float t = static_cast<float>(k);
  return PictureNumber("##  ", t) + PictureNumber("####.##  ", t) +
         PictureNumber("####.##", 100.0f / t);
}

// Up to 19 points fill rows 4 to 22; a longer curve lists only its points from 20 onward.
TEST(ComputeScreen, DataListShowsNineteenRows) {
  struct Case {
    int points;
    int first_shown;
    int first_row;
  };
  // Three points leave rows empty, 19 is the largest curve shown whole, and 25 is past that limit.
  for (const Case c : {Case{3, 1, 4}, Case{19, 1, 4}, Case{25, 20, 4}}) {
    SCOPED_TRACE(c.points);
    const ScriptRun run = RunScripted(
        [&](Platform& p) {
          p.Color(kLightGreen, kBlue);
          p.Cls();
          ShowDataList(p, CurveOf(c.points), kFormat);
          EXPECT_EQ(p.CellAt(c.first_row, 43).fg, kLightRed);
          EXPECT_EQ(p.CellAt(3, 44).fg, kLightRed);
          return 0;
        },
        "felkauto", "");
    EXPECT_EQ(run.FinalRow(3), std::string(43, ' ') + "No.  Time  Conc.");
    // For 25 points this is 4 + (25 - 20) = 9, so row 10 has to be empty. Nineteen points end on
    // row 22, the panel's last, and skip that check.
    const int last_row = c.first_row + (c.points - c.first_shown);
    for (int k = c.first_shown; k <= c.points; ++k) {
      std::string expected = std::string(42, ' ') + ExpectedPoint(k);
      // FinalRow gives rows without trailing blanks, so they are cut from the expected text as
      // well.
      expected.erase(expected.find_last_not_of(' ') + 1);
      EXPECT_EQ(run.FinalRow(c.first_row + k - c.first_shown), expected) << k;
    }
    if (last_row < 22) {
      EXPECT_EQ(run.FinalRow(last_row + 1), "");
    }
  }
}

TEST(ComputeScreen, FrameHasBorderDividerAndHeading) {
  const ScriptRun run = RunScripted(
      [](Platform& p) {
        DrawFrame(p, "* TEST *");
        EXPECT_EQ(p.CellAt(1, 3).fg, kLightMagenta);
        EXPECT_EQ(p.CellAt(1, 3).bg, kBlue);
        EXPECT_EQ(p.CellAt(5, 2).fg, kLightGreen);
        EXPECT_EQ(p.CharAt(2, 2), 201);
        EXPECT_EQ(p.CharAt(2, 79), 187);
        EXPECT_EQ(p.CharAt(12, 40), 179);
        EXPECT_EQ(p.CharAt(20, 3), 196);
        EXPECT_EQ(p.CharAt(20, 39), 196);
        EXPECT_EQ(p.CharAt(20, 40), 179);
        EXPECT_EQ(p.CharAt(23, 2), 200);
        EXPECT_EQ(p.CharAt(23, 79), 188);
        EXPECT_EQ(p.CurrentForeground(), kLightGreen);
        return 0;
      },
      "felkauto", "");
  // The title starts at column 35 after 2 + 4 + 28 = 34 cells and ends at 42; 17 blanks then put
  // the time at column 60, and one blank after it the date at 69.
  EXPECT_EQ(run.FinalRow(1), "  FELK" + std::string(28, ' ') + "* TEST *" +
                                 std::string(17, ' ') + "10:30:00 12-22-2026");
}

// The name is asked at (21, 4) and typed at (21, 18); n asks again, other keys are ignored.
TEST(ComputeScreen, FileNameQuestion) {
  std::string typed;
  // The keys play out as follows: "first" and Enter, x ignored, n asks again, "second" and Enter,
  // q and ! ignored, y accepts.
  const ScriptRun run = RunScripted(
      [&](Platform& p) {
        DrawFrame(p, "* TEST *");
        typed = AskFileName(p, 25);
        EXPECT_EQ(p.RowText(21, 3, 38), std::string(36, ' '));
        EXPECT_EQ(p.RowText(22, 3, 38), std::string(36, ' '));
        return 0;
      },
      "felkauto", "first\rxnsecond\rq!y");
  EXPECT_EQ(typed, "second");
  // The snapshot taken while the y/n key is awaited.
  EXPECT_NE(run.screen_log.find(" ║ File Name  :  first"), std::string::npos);
  EXPECT_NE(run.screen_log.find(" ║ Are you sure  (y/n)"), std::string::npos);
  EXPECT_NE(run.screen_log.find(" ║ File Name  :  second"), std::string::npos);
}

TEST(ComputeScreen, FileNameColours) {
  RunScripted(
      [](Platform& p) {
        DrawFrame(p, "* TEST *");
        p.Color(kLightGreen, kBlue);
        const std::string typed = AskFileName(p, 25);
        EXPECT_EQ(typed, "ab");
        return 0;
      },
      "felkauto", "ab\ry");
  // Colours are checked on a screen that keeps the question: one without the answer key.
  const ScriptRun run = RunScripted(
      [](Platform& p) {
        DrawFrame(p, "* TEST *");
        // With no key left, the y/n wait throws InputEnded while the question is still on the
        // screen. The handler checks it there and throws on, so that the run ends as it would
        // without the handler.
        try {
          AskFileName(p, 25);
        } catch (const InputEnded&) {
          EXPECT_EQ(p.CellAt(21, 4).fg, kYellow);
          EXPECT_EQ(p.CellAt(21, 18).fg, kLightMagenta);
          EXPECT_EQ(p.CellAt(22, 4).fg, kYellow);
          EXPECT_EQ(p.CursorRow(), 22);
          EXPECT_EQ(p.CursorCol(), 25);
          throw;
        }
        return 0;
      },
      "felkauto", "ab\r");
  // Had AskFileName returned, the program would have given 0 and the colour checks would have been
  // skipped.
  EXPECT_EQ(run.status, 3);
}

}  // namespace
}  // namespace felk::compute
