#include "output/screen_parts.h"

#include <cmath>

#include "study_files/number_text.h"

namespace felk {
namespace {

// A typed record number as an integer; text that is no number reads as 0.
int TypedInteger(const std::string& text) {
  const float value = ParseNumber(text);
  if (!std::isfinite(value)) return 0;
  const float clamped = std::fmin(std::fmax(value, -32768.0f), 32767.0f);
  return static_cast<int>(std::lround(clamped));
}

}  // namespace

Key WaitOutputKey(Platform& platform) {
  const Key key = platform.WaitKey();
  platform.Color(7, 9, 3);
  return key;
}

void ContinuePause(Platform& platform) {
  platform.Color(14, 1);
  platform.PrintAt(23, 22, "Press [");
  platform.PrintAt(23, 37, "] to Continue:");
  platform.Color(12, 1);
  platform.PrintAt(23, 29, "ANY KEY");
  platform.Locate(23, 51);
  platform.ShowCursor(true);
  WaitOutputKey(platform);
}

void DrawScreenFrame(Platform& platform) {
  platform.PrintAt(1, 1, Cp437(201) + Cp437(205, 78) + Cp437(187));
  for (int row = 2; row <= 21; ++row) {
    platform.PrintAt(row, 1, Cp437(186));
    platform.PrintAt(row, 80, Cp437(186));
  }
  platform.PrintAt(22, 1, Cp437(200) + Cp437(205, 78) + Cp437(188));
}

void DrawMessageBox(Platform& platform) {
  platform.Cls();
  platform.PrintAt(3, 15, Cp437(201) + Cp437(205, 48) + Cp437(187));
  for (int row = 4; row <= 10; ++row) {
    platform.PrintAt(row, 15, Cp437(186));
    platform.PrintAt(row, 64, Cp437(186));
  }
  platform.PrintAt(11, 15, Cp437(200) + Cp437(205, 48) + Cp437(188));
}

void ShowNoResultMessage(Platform& platform, int record_no) {
  platform.Cls();
  DrawMessageBox(platform);
  platform.PrintAt(7, 19,
                   "No data or computation fail in record no.:" + FreeNumber(float(record_no)));
  ContinuePause(platform);
}

std::string ScreenRule() { return Cp437(196, 78); }

void PrintFiveBlankLines(Platform& platform) {
  for (int i = 0; i < 5; ++i) platform.Lp().PrintLine(" ");
}

void PrintDashes(Platform& platform, int count) {
  platform.Lp().PrintLine(std::string(static_cast<std::size_t>(count), '-'));
}

RecordRange AskRecordRange(Platform& platform) {
  RecordRange range;
  for (;;) {
    DrawMessageBox(platform);
    platform.ShowCursor(true);
    platform.Locate(6, 25);
    platform.Print("The Begining Record No. =");
    range.first = TypedInteger(platform.InputLine());
    if (range.first != 0) break;
    platform.Beep();
  }
  platform.Locate(8, 25);
  platform.Print("The Last Record No. =");
  range.last = TypedInteger(platform.InputLine());
  return range;
}

}  // namespace felk
