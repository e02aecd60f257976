// The screen of the specified computation: its frame with clock and date, the message area
// (rows 21-22, columns 3-38), the left panel (rows 3-19, columns 3-38), the right-hand panel
// (rows 3-22, columns 41-77), and the questions asked on it.
#pragma once

#include <string>
#include <string_view>

#include "screens/compute_screen.h"
#include "platform/platform.h"

namespace felk::specified {

// The screen of the computation programs, with this program's own colours.
using compute::Blanks;
inline constexpr int kBlinkingMagenta = kLightMagenta + kBlink;

// The frame in text mode: "FELK" and the clock in yellow, the title in light magenta.
void DrawFrame(Platform& p);
inline void BlankMessageArea(Platform& p) { compute::BlankPromptLines(p); }
inline void BlankMessageRow(Platform& p, int row) { Blanks(p, row, 3, 36); }
inline void BlankLeftPanel(Platform& p, int from_row = 3, int to_row = 19) {
  compute::BlankLeftPanel(p, from_row, to_row);
}
inline void BlankRightPanel(Platform& p) { compute::BlankRightPanel(p, 3, 22); }

// "Are you sure (y/n) " at (22, 4) with the answer field at (22, 26). Other keys are ignored.
// Returns true for y or Y; for n or N the message area is blanked and false returned.
bool Confirm(Platform& p);

// Reads a typed line at (row, col) in colour fg on blue, with the cursor shown.
std::string ReadLineAt(Platform& p, int row, int col, int fg);

// Waits for one key whose digit value lies in 1..count; other keys are ignored.
int ReadMenuKey(Platform& p, int count);

// Number read the way the package reads a typed number: the text's value, 0 when it is not a
// number. `is_number` tells whether the whole text was a number.
float TypedValue(const std::string& text, bool* is_number = nullptr);

// "Press ANY key"-style closing: text at (22, 4) in colour fg, a tone, one key.
void PressAnyKey(Platform& p, std::string_view text, int fg, bool tone);

}  // namespace felk::specified
