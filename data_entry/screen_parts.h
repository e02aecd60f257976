// Screen pieces the data-entry screens share: frames, block boxes, blanks, the key wait and
// the failure message.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

#include "screens/yes_no.h"

namespace felk {

// Print `text` at (row, col) in colours fg on bg.
void PrintIn(Platform& p, int fg, int bg, int row, int col, std::string_view text);
// Writes `count` blanks from (row, col) in the current colours.
void BlankAt(Platform& p, int row, int col, int count);
// Double-line frame over columns 1 to 80 from row `top` to row `bottom`.
void DrawDoubleFrame(Platform& p, int top, int bottom);
// A line of character 196 on `row` from `col`, `count` characters.
void DrawRule(Platform& p, int row, int col, int count);
// The box of the file-name prompt: row 4 of 220, rows 5-9 of 219 at columns 15 and 59,
// row 10 of 223.
void DrawFileNameBox(Platform& p);
// The option box of the route selection and the append and delete menus.
void DrawOptionBox(Platform& p);
// "Press ANY KEY to CONTINUE" at row 23, column 20; waits for any key.
void KeyWait(Platform& p);
// A file could not be read or written: the message on row 24, then the key wait.
void ShowFailure(Platform& p, const std::string& message);

}  // namespace felk
