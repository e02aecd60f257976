// Screen and printer pieces shared by every listing of the output program.
#pragma once

#include <string>

#include "platform/platform.h"

namespace felk {

// Waits for one key, then sets colours 7 on 9 with border 3.
Key WaitOutputKey(Platform& platform);
// "Press [ANY KEY] to Continue:" on row 23 and a key.
void ContinuePause(Platform& platform);
// Double frame: rows 1 and 22, sides on rows 2-21.
void DrawScreenFrame(Platform& platform);
// Clears the screen and draws the box of rows 3-11, columns 15-64.
void DrawMessageBox(Platform& platform);
// Clear screen, message box, "No data or computation fail in record no.:" and the number at
// row 7, column 19, the continue pause.
void ShowNoResultMessage(Platform& platform, int record_no);
// 78 characters 196, the rule line of the screen tables.
std::string ScreenRule();
// Five printer lines holding one blank each, the separator of printed sections.
void PrintFiveBlankLines(Platform& platform);
// A printer line of `count` minus signs.
void PrintDashes(Platform& platform, int count);

struct RecordRange {
  int first = 1;
  int last = 1;
};
// "The Begining Record No. =" (0 beeps and asks again) and "The Last Record No. =". A listing
// shows first, first + 1, ... and stops after the record >= last, so `first` always shows.
RecordRange AskRecordRange(Platform& platform);

}  // namespace felk
