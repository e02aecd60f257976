/*
 * Draws and clears fixed regions of one text screen and runs the short dialogues held there.
 * DrawFrame clears everything, so it has to come before the others, which overwrite only their own
 * cells. The functions share no data but the screen itself, its cursor and its colours: a Color
 * call made in one stays in force for whatever prints next. The file-name question and the stop
 * messages use the same two prompt rows, so those rows are blanked between uses.
 */
#include "screens/compute_screen.h"

#include <string>

#include "screens/frame.h"
#include "screens/yes_no.h"
#include "study_files/number_text.h"

namespace felk::compute {
namespace {

// Both panels stay clear of the lines around them: 3 + 36 - 1 = 38 lies before the divider at 40,
// and 41 + 37 - 1 = 77 before the border at 79.
constexpr int kLeftCol = 3;
constexpr int kLeftWidth = 36;
constexpr int kRightCol = 41;
constexpr int kRightWidth = 37;
constexpr int kListRows = 19;  // rows 4 to 22 of the right panel

}  // namespace

void DrawFrame(Platform& p, std::string_view title, FrameColours colours) {
  p.Color(kLightGreen, kBlue);
  p.Cls();
  DrawDoubleFrame(p, 2, 23, 2, 79);
  for (int row = 3; row <= 22; ++row) p.PrintAt(row, 40, Cp437(179));
  // The rule is 37 cells long, columns 3 to 39, so the divider drawn just before stays unbroken at
  // column 40.
  p.PrintAt(20, 3, Cp437(196, 37));
  p.Color(colours.name_and_clock, kBlue);
  p.PrintAt(1, 3, "FELK");
  p.PrintAt(1, 60, p.TimeText());
  p.PrintAt(1, 69, p.DateText());
  p.Color(colours.title, kBlue);
  p.PrintAt(1, 35, title);
  p.Color(kLightGreen, kBlue);
}

void Blanks(Platform& p, int row, int col, int count) {
  // count must not be negative: the cast would turn it into an enormous length.
  p.PrintAt(row, col, std::string(static_cast<std::size_t>(count), ' '));
}

void BlankPromptLines(Platform& p) {
  Blanks(p, 21, kLeftCol, kLeftWidth);
  Blanks(p, 22, kLeftCol, kLeftWidth);
}

void BlankLeftPanel(Platform& p, int from_row, int to_row) {
  for (int row = from_row; row <= to_row; ++row) Blanks(p, row, kLeftCol, kLeftWidth);
}

void BlankRightPanel(Platform& p, int from_row, int to_row) {
  for (int row = from_row; row <= to_row; ++row) Blanks(p, row, kRightCol, kRightWidth);
}

bool WaitYesNo(Platform& p) {
  for (;;) {
    const Key key = p.WaitKey();
    if (IsYesKey(key)) return true;
    if (IsNoKey(key)) return false;
  }
}

std::string AskFileName(Platform& p, int confirm_col) {
  for (;;) {
    p.Color(kYellow, kBlue);
    p.PrintAt(21, 4, "File Name  :");
    p.Color(kLightMagenta, kBlue);
    p.Locate(21, 18);
    p.ShowCursor(true);
    const std::string typed = p.InputLine();
    p.Color(kYellow, kBlue);
    p.PrintAt(22, 4, "Are you sure  (y/n) ");
    p.Locate(22, confirm_col);
    const bool sure = WaitYesNo(p);
    p.ShowCursor(false);
    // Blanked before the answer is acted on, so that after a no a shorter name does not leave the
    // end of a longer one standing.
    BlankPromptLines(p);
    if (sure) return typed;
  }
}

void ShowDataList(Platform& p, const FitWorkspace& ws, const DataListFormat& format) {
  p.Color(kLightRed, kBlue);
  p.PrintAt(3, 44, format.heading);
  // Nineteen rows hold the list; a longer curve shows its points from 20 onward.
  const int first = ws.PairCount > kListRows ? kListRows + 1 : 1;
  // Points are counted from 1, in the arrays as on the screen.
  for (int k = first; k <= ws.PairCount; ++k) {
    // Point 19 lands on row 22 and point 20 on row 4. One call uses only one of the two formulas,
    // because first is already 20 when there are more than 19 points.
    const int row = k > kListRows ? k - 16 : k + 3;
    p.PrintAt(row, 43,
              PictureNumber(format.number_picture, static_cast<float>(k)) +
                  PictureNumber(format.time_picture, ws.Times[k]) +
                  PictureNumber(format.conc_picture, ws.Concentrations[k]));
  }
}

void ShowIterationLine(Platform& p, int iteration_count, float wss) {
  p.Locate(10, 10);
  p.PrintLine(FreeNumber(static_cast<float>(iteration_count)));
  p.Locate(10, 25);
  p.PrintLine(FreeNumber(wss));
}

void ShowPrecisionAt(Platform& p, int row, float epsilon) {
  p.PrintAt(row, 4, "Precision :" + FreeNumber(epsilon));
}

void ShowMomentValues(Platform& p, const MomentsResult& moments, int first_row) {
  p.Color(kLightRed, kBlue);
  p.PrintAt(first_row, 4, "K = " + FreeNumber(moments.k));
  p.PrintAt(first_row, 22, "R = " + FreeNumber(moments.correlation_r));
  p.PrintAt(first_row + 1, 4, "S0 = " + FreeNumber(moments.s0));
  p.PrintAt(first_row + 1, 22, "S1 = " + FreeNumber(moments.s1));
  p.PrintAt(first_row + 2, 4, "S2 = " + FreeNumber(moments.s2));
  p.PrintAt(first_row + 3, 4, "P5 = " + FreeNumber(moments.p5));
}

int StopWithMessage(Platform& p, const std::string& message, std::string_view launcher_file) {
  p.Color(kYellow, kBlue);
  BlankPromptLines(p);
  p.PrintAt(21, 4, message);
  p.Tone(400, 5);
  p.PrintAt(22, 4, "Press any key to continue");
  p.WaitKey();
  StartNext(p, launcher_file);
  // The status is 1 even when the launcher starts, since this run ended with a message.
  return 1;
}

int StartNext(Platform& p, std::string_view program_file) {
  const Status started = p.StartProgram(program_file);
  // A start that succeeds comes back here too, and the 0 becomes the exit status.
  if (started) return 0;
  p.Color(kYellow, kBlue);
  BlankPromptLines(p);
  p.PrintAt(21, 4, started.message);
  return 1;
}

}  // namespace felk::compute
