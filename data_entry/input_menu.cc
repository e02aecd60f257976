#include "data_entry/input_menu.h"

#include <array>
#include <string>

#include "data_entry/screen_parts.h"
#include "screens/colours.h"

namespace felk {

namespace {

constexpr std::array<const char*, kMenuOptionCount> kOptionTexts = {
    "1.     Input Data",
    "2.     Modify Title File",
    "3.     Modify Concentration-Time Data",
    "4.     Append Concentration-Time Data",
    "5.     Delete Concentration-Time Data",
    "6.     Listing of Input Data on Screen",
    "7.     Listing of Data at Printer",
    "8.     Exit and Back to Main Menu",
};

}  // namespace

void DrawInputMenu(Platform& p) {
  p.Cls();
  DrawDoubleFrame(p, 1, 22);
  PrintIn(p, 12, 1, 2, 33, "INPUT  MENU :");
  p.PrintAt(3, 33, Cp437(236, 12));
  p.Color(kWhite, kLightBlue);
  for (int i = 0; i < kMenuOptionCount; ++i) p.PrintAt(5 + 2 * i, 22, kOptionTexts[i]);
}

int SelectInputMenuOption(Platform& p) {
  DrawInputMenu(p);
  for (;;) {
    PrintIn(p, 14, 1, 23, 22, "Please Select the Option (1-8):");
    p.ShowCursor(true);
    p.Color(kWhite, kLightBlue);
    const Key key = p.WaitKey();
    const int option = key.NumericValue();
    if (option < 1 || option > kMenuOptionCount) {
      p.Beep();
      continue;
    }
    p.Color(kLightGreen, kBlue);
    BlankAt(p, 23, 1, 78);
    p.PrintAt(23, 22, "Option " + key.Text() + ", Are You Sure (y/n)");
    if (IsYesAnswer(p.InputLine(20))) return option;
    BlankAt(p, 23, 1, 78);
  }
}

}  // namespace felk
