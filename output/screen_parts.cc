/*
 * Draws the boxes, prompts and separators that the output screens and printouts have in common,
 * and reads typed record numbers. The functions keep no state of their own: each works on the
 * Platform it is given, putting screen text at fixed rows and columns and printed text through
 * Lp(). The pause ends in WaitOutputKey, which resets the colours, so a caller that needs other
 * colours sets them again after it.
 */
#include "output/screen_parts.h"

#include <cmath>

#include "screens/colours.h"
#include "screens/frame.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

// A typed record number as an integer; text that is no number reads as 0.
int TypedInteger(const std::string& text) {
  const float value = ParseNumber(text);
  if (!std::isfinite(value)) return 0;
  // The clamp comes before the rounding so that a huge value still fits an int: 40000 becomes
  // 32767, 2.6 becomes 3 and 0.4 becomes 0.
  const float clamped = std::fmin(std::fmax(value, -32768.0f), 32767.0f);
  return static_cast<int>(std::lround(clamped));
}

}  // namespace

Key WaitOutputKey(Platform& platform) {
  const Key key = platform.WaitKey();
  platform.Color(kWhite, kLightBlue, kCyan);
  return key;
}

void ContinuePause(Platform& platform) {
  platform.Color(kYellow, kBlue);
  platform.PrintAt(23, 22, "Press [");
  platform.PrintAt(23, 37, "] to Continue:");
  platform.Color(kLightRed, kBlue);
  platform.PrintAt(23, 29, "ANY KEY");
  platform.Locate(23, 51);
  platform.ShowCursor(true);
  WaitOutputKey(platform);
}

void DrawScreenFrame(Platform& platform) { DrawDoubleFrame(platform, 1, 22, 1, 80); }

void DrawMessageBox(Platform& platform) {
  // The box clears the screen first, so text meant for the box has to be placed after this call.
  platform.Cls();
  DrawDoubleFrame(platform, 3, 11, 15, 64);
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
  // The count must not be negative, because the cast would turn it into an enormous length.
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
    // A first number of 0, which includes unreadable text, is asked for again. The last number is
    // taken as typed, even when it is 0 or below the first.
    if (range.first != 0) break;
    platform.Beep();
  }
  platform.Locate(8, 25);
  platform.Print("The Last Record No. =");
  range.last = TypedInteger(platform.InputLine());
  return range;
}

}  // namespace felk
