/*
 * Drives the menu with scripted keys and checks the option returned, the beeps, the redraws and
 * the rows left on the screen. The tests share one small table whose options are 2 and 4, so that
 * digits such as 1, 3 and 9 serve as wrong keys. Hooks are used to look at the screen in the
 * middle of a run or to count redraws.
 */
#include "screens/menu.h"

#include <gtest/gtest.h>

#include "screens/colours.h"
#include "testing/test_console.h"

namespace felk {
namespace {

// Options 2 and 4 only, the question at column 10 of row 20 after columns 5-44 are blanked.
MenuTable SmallMenu(bool answer_by_key, bool beep) {
  // Fields not named here keep their defaults: no wait colours, the option shown as the key
  // pressed, and a typed answer of up to 255 characters.
  return {.items = {{2, "2. Two", 5}, {4, "4. Four", 7}},
          .item_column = 10,
          .item_colours = {kWhite, kBlue},
          .prompt_row = 20,
          .prompt_column = 10,
          .prompt = "Choose:",
          .beep_on_other_keys = beep,
          .blank_column = 5,
          .blank_width = 40,
          .question_column = 10,
          .question = ", Are You Sure (y/n)",
          .answer_by_key = answer_by_key};
}

TEST(Menu, OnlyAnOptionThatIsConfirmedIsChosen) {
  struct Case {
    const char* what;
    bool answer_by_key, beep;
    const char* keys;
    int chosen;
    int beeps;
    const char* question_row;  // from column 10, with the typed answer
  };
  // In "13x4y" the keys 1, 3 and x are refused, which makes three beeps, before 4 is taken and
  // confirmed. In "2yes" the typed line is more than a single y, so it counts as a no and the menu
  // goes on to 4.
  const Case kCases[] = {
      {"typed yes", false, true, "2y\r", 2, 0, "Option 2, Are You Sure (y/n)y"},
      {"typed capital yes", false, true, "4Y\r", 4, 0, "Option 4, Are You Sure (y/n)Y"},
      {"digits that are no option beep", false, true, "13x4y\r", 4, 3,
       "Option 4, Are You Sure (y/n)y"},
      {"other keys silent", false, false, "13x4y\r", 4, 0, "Option 4, Are You Sure (y/n)y"},
      {"typed no, then yes", false, true, "2n\r4y\r", 4, 0, "Option 4, Are You Sure (y/n)y"},
      {"typed yes with more is no", false, true, "2yes\r4y\r", 4, 0,
       "Option 4, Are You Sure (y/n)y"},
      {"key yes", true, true, "2y", 2, 0, "Option 2, Are You Sure (y/n)"},
      {"key no, then key yes", true, true, "4n2Y", 2, 0, "Option 2, Are You Sure (y/n)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    int chosen = 0;
    const ScriptRun run = RunScripted(
        [&](Platform& p) {
          const MenuTable menu = SmallMenu(c.answer_by_key, c.beep);
          DrawMenuItems(p, menu);
          chosen = SelectMenuOption(p, menu);
          return 0;
        },
        "felkout", c.keys);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(static_cast<int>(run.sounds.size()), c.beeps);
    // In line mode the Enter after the answer must have been read, and in key mode the answer
    // needs no Enter.
    EXPECT_EQ(run.unread_keys, "");
    EXPECT_EQ(run.FinalRow(5), std::string(9, ' ') + "2. Two");
    EXPECT_EQ(run.FinalRow(7), std::string(9, ' ') + "4. Four");
    // A confirmed question is not blanked. The answer shows after it only in line mode, where the
    // typed text is echoed.
    EXPECT_EQ(run.FinalRow(20), std::string(9, ' ') + c.question_row);
  }
}

// A "no" blanks the question and shows the prompt again; the option may be shown as a number.
TEST(Menu, NoBlanksTheQuestionAndAsksAgain) {
  MenuTable menu = SmallMenu(false, true);
  menu.option_as_number = true;
  std::string after_no;
  const ScriptRun run = RunScripted(
      [&](Platform& p) {
        // The first wait follows the first prompt and the second follows the no, so the row is
        // captured once the question is blanked and the prompt is back.
        int waits = 0;
        MenuHooks hooks{.wait_key =
                            [&](Platform& q) {
                              if (++waits == 2) after_no = q.RowText(20);
                              return q.WaitKey();
                            },
                        .redraw = nullptr};
        EXPECT_EQ(SelectMenuOption(p, menu, hooks), 2);
        return 0;
      },
      "felk", "4n\r2y\r");
  // RowText keeps trailing blanks: 9 + 7 + 64 = 80 columns. The question and its answer took
  // columns 10 to 40, inside the blanked 5 to 44, so nothing of them may remain.
  EXPECT_EQ(after_no, std::string(9, ' ') + "Choose:" + std::string(64, ' '));
  // As a number, 2 is printed with a blank on each side, hence the two blanks after "Option" and
  // the one before the comma.
  EXPECT_EQ(run.FinalRow(20), std::string(9, ' ') + "Option  2 , Are You Sure (y/n)y");
}

// A key that chooses nothing redraws when the program asks for it, and the prompt comes back.
TEST(Menu, RedrawAfterAWrongKey) {
  const MenuTable menu = SmallMenu(false, true);
  int redraws = 0;
  const ScriptRun run = RunScripted(
      [&](Platform& p) {
        DrawMenuItems(p, menu);
        // This text lies outside the rows the menu writes, so only the Cls in the redraw hook can
        // remove it.
        p.PrintAt(22, 1, "a problem");
        const MenuHooks hooks{.wait_key = nullptr, .redraw = [&](Platform& q) {
                                ++redraws;
                                q.Cls();
                                DrawMenuItems(q, menu);
                              }};
        EXPECT_EQ(SelectMenuOption(p, menu, hooks), 4);
        return 0;
      },
      "felk", "94y\r");
  // The 9 is no option and causes one beep and one redraw; 4, y and Enter then choose.
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(run.sounds.size(), 1u);
  EXPECT_EQ(run.FinalRow(22), "");
}

}  // namespace
}  // namespace felk
