/*
 * Draws the two-panel text screen and handles the keyboard questions asked on it. The blanking
 * helpers use fixed widths that stop short of the vertical frame lines, so a panel can be cleared
 * without redrawing the frame. Confirm, ReadLineAt and PressAnyKey put yellow on blue back before
 * returning, the same colours DrawFrame leaves in force.
 */
#include "specified/spec_screen.h"

#include "study_files/number_text.h"

namespace felk::spec {

void DrawFrame(Platform& p) {
  p.Screen(0);
  p.Color(kLightGreen, kBlue);
  p.Cls();
  // A corner, 76 bars and a corner make 78 characters, filling columns 2 to 79.
  p.PrintAt(2, 2, Cp437(201) + Cp437(205, 76) + Cp437(187));
  for (int row = 3; row <= 22; ++row) {
    p.PrintAt(row, 2, Cp437(186));
    p.PrintAt(row, 40, Cp437(179));
    p.PrintAt(row, 79, Cp437(186));
  }
  // Covers columns 3 to 39, ending just before the divider at column 40.
  p.PrintAt(20, 3, Cp437(196, 37));
  p.PrintAt(23, 2, Cp437(200) + Cp437(205, 76) + Cp437(188));
  p.Color(kYellow, kBlue);
  p.PrintAt(1, 3, "FELK");
  p.PrintAt(1, 60, p.TimeText());
  p.PrintAt(1, 69, p.DateText());
  p.Color(kLightMagenta, kBlue);
  p.PrintAt(1, 35, "SPECIFIED COMPUTATION");
  p.Color(kYellow, kBlue);
}

// count must not be negative: the cast to size_t would turn -1 into an enormous length.
void Blanks(Platform& p, int row, int col, int count) {
  p.PrintAt(row, col, std::string(static_cast<std::size_t>(count), ' '));
}

void BlankMessageRow(Platform& p, int row) { Blanks(p, row, 3, 36); }

void BlankMessageArea(Platform& p) {
  BlankMessageRow(p, 21);
  BlankMessageRow(p, 22);
}

void BlankLeftPanel(Platform& p, int from_row, int to_row) {
  for (int row = from_row; row <= to_row; ++row) Blanks(p, row, 3, 36);
}

void BlankRightPanel(Platform& p) {
  for (int row = 3; row <= 22; ++row) Blanks(p, row, 41, 37);
}

bool Confirm(Platform& p) {
  p.Color(kYellow, kBlue);
  p.PrintAt(22, 4, "Are you sure (y/n) ");
  p.Color(kBlue, kWhite);
  p.PrintAt(22, 26, " ");
  p.Locate(22, 26);
  p.ShowCursor(true);
  for (;;) {
    Key key = p.WaitKey();
    if (key.Is('y') || key.Is('Y') || key.Is('n') || key.Is('N')) {
      p.PrintAt(22, 26, std::string(1, static_cast<char>(key.code)));
      p.Color(kYellow, kBlue);
      // A yes leaves the question on the screen; only a no clears rows 21 and 22.
      if (key.Is('y') || key.Is('Y')) return true;
      BlankMessageArea(p);
      return false;
    }
  }
}

std::string ReadLineAt(Platform& p, int row, int col, int fg) {
  p.Color(fg, kBlue);
  p.Locate(row, col);
  p.ShowCursor(true);
  std::string line = p.InputLine();
  p.Color(kYellow, kBlue);
  return line;
}

// count must be at least 1, or no key can end the loop.
int ReadMenuKey(Platform& p, int count) {
  for (;;) {
    int value = p.WaitKey().NumericValue();
    if (value >= 1 && value <= count) return value;
  }
}

float TypedValue(const std::string& text, bool* is_number) { return ParseNumber(text, is_number); }

void PressAnyKey(Platform& p, std::string_view text, int fg, bool tone) {
  p.Color(fg, kBlue);
  p.PrintAt(22, 4, text);
  if (tone) p.Tone(400, 5);
  p.WaitKey();
  p.Color(kYellow, kBlue);
}

}  // namespace felk::spec
