#include "data_entry/screen_parts.h"

namespace felk {

void PrintIn(Platform& p, int fg, int bg, int row, int col, std::string_view text) {
  p.Color(fg, bg);
  p.PrintAt(row, col, text);
}

void BlankAt(Platform& p, int row, int col, int count) {
  p.PrintAt(row, col, std::string(count, ' '));
}

void DrawDoubleFrame(Platform& p, int top, int bottom) {
  p.PrintAt(top, 1, Cp437(201) + Cp437(205, 78) + Cp437(187));
  for (int row = top + 1; row < bottom; ++row) {
    p.PrintAt(row, 1, Cp437(186));
    p.PrintAt(row, 80, Cp437(186));
  }
  p.PrintAt(bottom, 1, Cp437(200) + Cp437(205, 78) + Cp437(188));
}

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
  p.PrintAt(13, 13, Cp437(223, 56));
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
  p.Color(12, 1);
  BlankAt(p, 24, 1, 79);
  p.PrintAt(24, 1, message.substr(0, 79));
  KeyWait(p);
  p.Color(7, 9);
}

bool IsYes(const std::string& line) { return line == "y" || line == "Y"; }
bool IsYesKey(const Key& key) { return key.Is('y') || key.Is('Y'); }

}  // namespace felk
