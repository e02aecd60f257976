/*
 * Defines the input menu as a table and leaves drawing the items and handling the keys to the
 * shared menu functions, which both work from that table.
 */
#include "data_entry/input_menu.h"

#include "data_entry/screen_parts.h"
#include "screens/colours.h"
#include "screens/menu.h"

namespace felk {

namespace {

// The item numbers must match InputMenuOption, because SelectInputMenuOption passes the selected
// number on unchanged as one of those values.
const MenuTable kInputMenu = {
    .items = {{1, "1.     Input Data", 5},
              {2, "2.     Modify Title File", 7},
              {3, "3.     Modify Concentration-Time Data", 9},
              {4, "4.     Append Concentration-Time Data", 11},
              {5, "5.     Delete Concentration-Time Data", 13},
              {6, "6.     Listing of Input Data on Screen", 15},
              {7, "7.     Listing of Data at Printer", 17},
              {8, "8.     Exit and Back to Main Menu", 19}},
    .item_column = 22,
    .item_colours = {kWhite, kLightBlue},
    .prompt_row = 23,
    .prompt_column = 22,
    .prompt = "Please Select the Option (1-8):",
    .set_wait_colours = true,
    .wait_colours = {kWhite, kLightBlue},
    .blank_column = 1,
    .blank_width = 78,
    .question_column = 22,
    .question = ", Are You Sure (y/n)",
    .answer_length = 20,
};

}  // namespace

void DrawInputMenu(Platform& p) {
  // The clear comes first, since it would wipe the frame, heading and items.
  p.Cls();
  DrawDoubleFrame(p, 1, 22);
  PrintIn(p, 12, 1, 2, 33, "INPUT  MENU :");
  p.PrintAt(3, 33, Cp437(236, 12));
  DrawMenuItems(p, kInputMenu);
}

int SelectInputMenuOption(Platform& p) {
  DrawInputMenu(p);
  return SelectMenuOption(p, kInputMenu);
}

}  // namespace felk
