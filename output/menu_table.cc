/*
 * Draws a menu from its table and reads a choice from the same table, so an added item is both
 * shown and accepted. Selection has two stages on row 23, a valid option key and then a
 * confirmation.
 */
#include "output/menu_table.h"

#include <string>

#include "output/screen_parts.h"
#include "screens/colours.h"
#include "screens/yes_no.h"

namespace felk {
namespace {

bool IsMenuOption(const MenuLayout& menu, int option) {
  for (const MenuItem& item : *menu.items) {
    if (item.option == option) return true;
  }
  return false;
}

// "Option n, Are You Sure (y/n) " on row 23; only y or Y confirms.
bool ConfirmOption(Platform& platform, const Key& key) {
  platform.Color(kLightGreen, kBlue);
  // Blanks the row first, as the option prompt may start at another column and would show beside
  // the question.
  platform.PrintAt(23, 1, std::string(78, ' '));
  platform.PrintAt(23, 28, "Option " + key.Text() + "," + " Are You Sure (y/n) ");
  const Key answer = WaitOutputKey(platform);
  return IsYesKey(answer);
}

}  // namespace

void DrawMenuItems(Platform& platform, const MenuLayout& menu) {
  platform.Color(menu.item_fg, menu.item_bg);
  for (const MenuItem& item : *menu.items) {
    platform.PrintAt(item.row, menu.item_column, item.text);
  }
}

int SelectMenuOption(Platform& platform, const MenuLayout& menu) {
  for (;;) {
    platform.Color(kYellow, kBlue);
    platform.PrintAt(23, menu.prompt_column, "Please Select the Option ");
    platform.ShowCursor(true);
    Key key;
    int option = 0;
    for (;;) {
      key = WaitOutputKey(platform);
      option = key.NumericValue();
      if (IsMenuOption(menu, option)) break;
      // A key outside the table only beeps; the prompt stays and the next key is read.
      platform.Beep();
    }
    if (ConfirmOption(platform, key)) return option;
    // After a refusal the question is wiped and the outer loop prompts again.
    platform.PrintAt(23, 1, std::string(78, ' '));
  }
}

}  // namespace felk
