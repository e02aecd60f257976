/*
 * Draws the frame and asks the questions of the computation through Platform. The helpers that
 * print text or read a line choose their own colours and set yellow on blue again before they
 * return.
 */
#include "specified/specified_screen.h"

#include "screens/yes_no.h"
#include "study_files/number_text.h"

namespace felk::specified {

void DrawFrame(Platform& p) {
  p.Screen(0);
  compute::DrawFrame(p, "SPECIFIED COMPUTATION", {kYellow, kLightMagenta});
  p.Color(kYellow, kBlue);
}

bool Confirm(Platform& p) {
  p.Color(kYellow, kBlue);
  p.PrintAt(22, 4, "Are you sure (y/n) ");
  // These colours stay set until the accepted letter is echoed into the answer cell.
  p.Color(kBlue, kWhite);
  p.PrintAt(22, 26, " ");
  p.Locate(22, 26);
  p.ShowCursor(true);
  for (;;) {
    Key key = p.WaitKey();
    if (IsYesKey(key) || IsNoKey(key)) {
      p.PrintAt(22, 26, std::string(1, static_cast<char>(key.code)));
      p.Color(kYellow, kBlue);
      if (IsYesKey(key)) return true;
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

int ReadMenuKey(Platform& p, int count) {
  for (;;) {
    int value = p.WaitKey().NumericValue();
    // Zero and digits above count loop again; a count below 1 would never return.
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

}  // namespace felk::specified
