/*
 * Draws a menu of three options under a heading in the option box and returns the number the user
 * confirmed. The caller's texts and option column go into a MenuTable, which the shared menu code
 * draws and runs.
 */
#include "data_entry/operation_menu.h"

#include "data_entry/screen_parts.h"
#include "screens/colours.h"
#include "screens/menu.h"

namespace felk {

int SelectOperation(Platform& p, const OperationMenu& menu) {
  p.Color(kWhite, kLightBlue);
  p.Cls();
  DrawOptionBox(p);
  PrintIn(p, 12, 1, 5, 25, menu.heading);
  MenuTable table{.items = {},
                  .item_column = menu.option_col,
                  .item_colours = {kLightGreen, kBlue},
                  .prompt_row = 15,
                  .prompt_column = 25,
                  .prompt = menu.prompt,
                  .beep_on_other_keys = menu.beep_on_other_keys,
                  .blank_column = 25,
                  .blank_width = 35,
                  .question_column = 25,
                  .question = ", Are You Sure (y/n)",
                  .answer_length = 8};
  // Options 1, 2 and 3 stand on rows 7, 9 and 11.
  for (int i = 0; i < 3; ++i) table.items.push_back({i + 1, menu.options[i], 7 + 2 * i});
  DrawMenuItems(p, table);
  return SelectMenuOption(p, table);
}

}  // namespace felk
