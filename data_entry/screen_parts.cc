/*
 * Draws fixed pieces at 1-based screen positions straight through the platform. Colours set here
 * stay in force afterwards, so the frame and box routines, which set none, draw in whatever the
 * caller chose last.
 */
#include "data_entry/screen_parts.h"

#include "screens/colours.h"
#include "screens/frame.h"

namespace felk {

void PrintIn(Platform& p, int fg, int bg, int row, int col, std::string_view text) {
  p.Color(fg, bg);
  p.PrintAt(row, col, text);
}

void BlankAt(Platform& p, int row, int col, int count) {
  p.PrintAt(row, col, std::string(count, ' '));
}

void DrawDoubleFrame(Platform& p, int top, int bottom) { DrawDoubleFrame(p, top, bottom, 1, 80); }

void DrawRule(Platform& p, int row, int col, int count) { p.PrintAt(row, col, Cp437(196, count)); }

void DrawFileNameBox(Platform& p) {
  p.PrintAt(4, 15, Cp437(220, 45));
  for (int row = 5; row <= 9; ++row) {
    p.PrintAt(row, 15, Cp437(219));
    p.PrintAt(row, 59, Cp437(219));
  }
  p.PrintAt(10, 15, Cp437(223, 45));
}

void DrawOptionBox(Platform& p) {
  p.PrintAt(3, 12, Cp437(220, 58));
  for (int row = 4; row <= 17; ++row) {
    p.PrintAt(row, 12, Cp437(219));
    p.PrintAt(row, 69, Cp437(219));
  }
  // The dividing row fills columns 13 to 68 only, leaving the side walls at 12 and 69 whole.
  p.PrintAt(13, 13, Cp437(223, 56));
  // Drawn last because it replaces the wall blocks the loop put at both ends of row 17.
  p.PrintAt(17, 12, Cp437(223, 58));
}

void KeyWait(Platform& p) {
  PrintIn(p, 7, 9, 23, 20, "Press ");
  PrintIn(p, 12, 9, 23, 26, "ANY KEY");
  PrintIn(p, 7, 9, 23, 33, " to CONTINUE");
  p.WaitKey();
}

void ShowFailure(Platform& p, const std::string& message) {
  p.Beep();
  p.Color(kLightRed, kBlue);
  BlankAt(p, 24, 1, 79);
  // Cut to the 79 columns just blanked.
  p.PrintAt(24, 1, message.substr(0, 79));
  KeyWait(p);
  p.Color(kWhite, kLightBlue);
}


}  // namespace felk
