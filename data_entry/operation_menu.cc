#include "data_entry/operation_menu.h"

#include "data_entry/screen_parts.h"
#include "screens/colours.h"

namespace felk {

int SelectOperation(Platform& p, const OperationMenu& menu) {
  p.Color(kWhite, kLightBlue);
  p.Cls();
  DrawOptionBox(p);
  PrintIn(p, 12, 1, 5, 25, menu.heading);
  p.Color(kLightGreen, kBlue);
  for (int i = 0; i < 3; ++i) p.PrintAt(7 + 2 * i, menu.option_col, menu.options[i]);
  for (;;) {
    PrintIn(p, 14, 1, 15, 25, menu.prompt);
    p.ShowCursor(true);
    Key key = p.WaitKey();
    while (key.NumericValue() < 1 || key.NumericValue() > 3) {
      if (menu.beep_on_other_keys) p.Beep();
      key = p.WaitKey();
    }
    p.Color(kLightGreen, kBlue);
    BlankAt(p, 15, 25, 35);
    p.PrintAt(15, 25, "Option " + key.Text() + ", Are You Sure (y/n)");
    if (IsYesAnswer(p.InputLine(8))) return key.NumericValue();
    BlankAt(p, 15, 25, 35);
  }
}

}  // namespace felk
