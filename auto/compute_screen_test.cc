/*
 * Checks the shared screen routines by drawing on a scripted console and reading back characters,
 * colours and finished rows. One test lists curves of different lengths; the other draws the frame
 * around an example heading.
 */
#include "auto/compute_screen.h"

#include <gtest/gtest.h>

#include "platform/test_console.h"
#include "study_files/number_text.h"

namespace felk::compute {
namespace {

constexpr DataListFormat kFormat = {"No.  Time  Conc.", "##  ", "####.##  ", "####.##"};

// Points start at index 1, and point k has time k and concentration 100 / k, so a row on the
// screen reveals which point it shows.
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
  for (const Case c : {Case{3, 1, 4}, Case{19, 1, 4}, Case{25, 20, 4}}) {
    SCOPED_TRACE(c.points);
    const ScriptRun run = RunScripted(
        [&](Platform& p) {
          // The screen starts in green so that the red found below must come from ShowDataList
          // itself.
          p.Color(kLightGreen, kBlue);
          p.Cls();
          ShowDataList(p, CurveOf(c.points), kFormat);
          EXPECT_EQ(p.CellAt(c.first_row, 43).fg, kLightRed);
          EXPECT_EQ(p.CellAt(3, 44).fg, kLightRed);
          return 0;
        },
        "felkauto", "");
    EXPECT_EQ(run.FinalRow(3), std::string(43, ' ') + "No.  Time  Conc.");
    // For 25 points the list starts with point 20 on row 4 and ends on row 9, so row 10 must be
    // empty. With 19 points it ends on row 22 and there is no row left to check.
    const int last_row = c.first_row + (c.points - c.first_shown);
    for (int k = c.first_shown; k <= c.points; ++k) {
      std::string expected = std::string(42, ' ') + ExpectedPoint(k);
      // The expected text loses its trailing blanks to match the row read back.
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
        // The horizontal line ends at column 39, so the divider in column 40 runs on unbroken.
        EXPECT_EQ(p.CharAt(20, 39), 196);
        EXPECT_EQ(p.CharAt(20, 40), 179);
        EXPECT_EQ(p.CharAt(23, 2), 200);
        EXPECT_EQ(p.CharAt(23, 79), 188);
        EXPECT_EQ(p.CurrentForeground(), kLightGreen);
        return 0;
      },
      "felkauto", "");
  // The heading starts in column 35 and the clock in column 60.
  EXPECT_EQ(run.FinalRow(1), "  FELK" + std::string(28, ' ') + "* TEST *" +
                                 std::string(17, ' ') + "10:30:00 12-22-2026");
}

}  // namespace
}  // namespace felk::compute
