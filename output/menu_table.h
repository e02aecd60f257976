// The two menus of the output program as tables: drawing, the option prompt with its key rules
// and the confirmation read the same table.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace felk {

struct MenuItem {
  int option;        // the digit key
  const char* text;  // drawn at (row, column)
  int row;
};

struct MenuLayout {
  const std::vector<MenuItem>* items;
  int item_column;
  int item_fg, item_bg;
  int prompt_column;  // "Please Select the Option " on row 23
};

// Draws the items of the menu.
void DrawMenuItems(Platform& platform, const MenuLayout& menu);
// Asks for an option until one of the menu's digits is pressed and confirmed; returns it.
int SelectMenuOption(Platform& platform, const MenuLayout& menu);

}  // namespace felk
