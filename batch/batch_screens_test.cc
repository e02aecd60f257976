/*
 * Checks the batch program's menus and its fit display directly on the Platform, without computing
 * a study. Each test runs a small lambda under RunScripted and looks at texts and colours while
 * the Platform is still there. ExpectTexts does the comparison; the returned answers, the run's
 * status and its screen log are checked afterwards.
 */
#include <gtest/gtest.h>

#include "batch/batch_choices.h"
#include "screens/batch_progress.h"
#include "testing/test_console.h"

namespace felk::batch {
namespace {

struct Text {
  int row, col, fg;
  const char* text;
};

// Compares the whole text but the colours only at its first character, and expects a blue
// background throughout.
void ExpectTexts(const Platform& p, std::initializer_list<Text> texts) {
  for (const Text& t : texts) {
    const std::string s(t.text);
    EXPECT_EQ(p.RowText(t.row, t.col, t.col + static_cast<int>(s.size()) - 1), s) << t.text;
    EXPECT_EQ(p.CellAt(t.row, t.col).fg, t.fg) << t.text;
    EXPECT_EQ(p.CellAt(t.row, t.col).bg, 1) << t.text;
  }
}

TEST(BatchScreens, ModelMenu) {
  int model = 0;
  RunScripted(
      [&](Platform& p) {
        model = AskModel(p, 2);
        // The menu can be checked after AskModel returns, because confirming clears only the
        // prompt lines. The group number has a blank on both sides, and the underline is 15 copies
        // of character 95.
        ExpectTexts(p, {{3, 15, 13, "Select A Model "},
                        {4, 15, 13, "_______________"},
                        {6, 4, 13, "Group No. :  2 "},
                        {8, 4, 13, "IV     ===   i.v. injection "},
                        {9, 4, 13, "INF    ===   constant i.v. infusion "},
                        {10, 4, 13, "PO/IM  ===   extravenous "},
                        {3, 42, 14, "Linear Compartment Models"},
                        {4, 42, 14, "1 -   IV      One-COMP    Model"},
                        {10, 57, 14, "and a time lag"},
                        {13, 42, 14, "8 -   PO/IM   Two-COMP    Model "},
                        {16, 57, 14, "no time lag"},
                        {18, 42, 14, "Nonlinear Models (M-M Output)"},
                        {21, 42, 14, "12 -  PO/IM   One-COMP    Model"}});
        return 0;
      },
      "felkbat", "12\ry");
  EXPECT_EQ(model, 12);
}

// The model is typed in light green after the yellow prompt, and its confirmation stays in the
// light green the typed line left.
TEST(BatchScreens, ModelPromptAndConfirmationColours) {
  const ScriptRun run = RunScripted(
      [](Platform& p) {
        // The keys end after the typed model, so the wait for y or n throws InputEnded. At that
        // moment the confirmation is still on the screen, whereas a completed answer would have
        // cleared it.
        try {
          AskModel(p, 1);
        } catch (const InputEnded&) {
          ExpectTexts(p, {{21, 4, 14, "Select the Option  : "},
                          {21, 26, 10, "7"},
                          {22, 4, 10, "Are you sure (y/n) "}});
          EXPECT_EQ(p.CursorRow(), 22);
          EXPECT_EQ(p.CursorCol(), 25);
          // Passed on so that RunScripted sees the end of input too, which it reports as status 3.
          throw;
        }
        return 0;
      },
      "felkbat", "7\r");
  EXPECT_EQ(run.status, 3);
}

TEST(BatchScreens, WeightMenuAndConfirmation) {
  int weight = -1;
  const ScriptRun run = RunScripted(
      [&](Platform& p) {
        weight = AskWeight(p, 3);
        // The menu lies in the right panel, so it is still there after the prompt lines are
        // cleared.
        ExpectTexts(p, {{3, 42, 12, "Select A Weighing Factor"},
                        {4, 42, 12, "----------------------------"},
                        {7, 45, 12, "Group :  3 "},
                        {10, 45, 12, "1 -  1"},
                        {12, 45, 12, "2 -  1/c"},
                        {14, 45, 12, "3 -  1/(C*C)"}});
        return 0;
      },
      "felkbat", "2y");
  // Key 2 stands for 1/c and returns code 1, since the codes start at 0.
  EXPECT_EQ(weight, 1);
  // The confirmation: the chosen value, the question and a field of 4 blanks in blue on white.
  EXPECT_NE(run.screen_log.find(" Weighing Factor :  2"), std::string::npos);
  EXPECT_NE(run.screen_log.find(" Are you sure (y/n)"), std::string::npos);
}

TEST(BatchScreens, ProgressRowsAndColours) {
  RunScripted(
      [](Platform& p) {
        BatchProgress progress(p);
        progress.OnTitle(FitterKind::Marquardt);
        ExpectTexts(p, {{12, 4, 15, "  **  Marquardt Method  **  "}});
        progress.OnIteration(FitterKind::Marquardt, 7, 0.5f);
        ExpectTexts(p, {{10, 10, 12, " 7 "}, {10, 25, 12, " .5 "}});
        // The iteration line itself is light red, but light cyan is left in force, and the
        // precision checked next depends on it.
        EXPECT_EQ(p.CurrentForeground(), 11);
        progress.OnPrecision(FitterKind::Marquardt, PrecisionChange::Relaxed, 0.01f);
        ExpectTexts(p, {{19, 4, 11, "Precision : .01 "}});
        progress.OnPrecision(FitterKind::Simplex, PrecisionChange::Raised, 0.1f);
        ExpectTexts(p, {{19, 4, 11, "Precision : .01 "}});  // a raise is not shown
        progress.OnTitle(FitterKind::Simplex);
        // The trailing blanks are part of the expected text: they wipe out the end of the
        // Marquardt title.
        ExpectTexts(p, {{12, 4, 15, "  **  Simplex Method  **        "}});
        // The Simplex fitter's precision follows its title in the title's colour.
        progress.OnPrecision(FitterKind::Simplex, PrecisionChange::Start, 0.001f);
        ExpectTexts(p, {{19, 4, 15, "Precision : .001 "}});
        return 0;
      },
      "felkbat", "");
}

}  // namespace
}  // namespace felk::batch
