// The screen of the specified computation: its frame with clock and date, the message area
// (rows 21-22, columns 3-38), the left panel (rows 3-19, columns 3-38), the right-hand panel
// (rows 3-22, columns 41-77), and the questions asked on it.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace felk::spec {

// Colours of this program's screens.
inline constexpr int kBlue = 1;
inline constexpr int kWhite = 7;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kBlinkingMagenta = 29;

void DrawFrame(Platform& p);
void BlankMessageArea(Platform& p);
void BlankMessageRow(Platform& p, int row);
void BlankLeftPanel(Platform& p, int from_row = 3, int to_row = 19);
void BlankRightPanel(Platform& p);
// Writes `count` blanks at (row, col) in the colours in force.
void Blanks(Platform& p, int row, int col, int count);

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

}  // namespace felk::spec
