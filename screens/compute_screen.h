// Screen pieces shared by the automatic and the batch computation programs: the frame with
// its left panel (rows 3-19, columns 3-38), prompt lines (rows 21-22, columns 3-38) and right
// panel (rows 3-22, columns 41-77), the file-name question, the data list, and the stop with a
// message when a study file cannot be used.
#pragma once

#include <string>
#include <string_view>

#include "engine/fit_workspace.h"
#include "engine/moments.h"
#include "platform/platform.h"
#include "screens/colours.h"

namespace felk::compute {

// Colours of row 1: "FELK" and the clock, and the program's title.
struct FrameColours {
  int name_and_clock = kLightMagenta;
  int title = kLightMagenta;
};

// Light green on blue, cleared; the double-line border, the divider at column 40 and the rule
// on row 20; row 1: "FELK", the program's title at column 35, the time at column 60 and the
// date at column 69. Ends in light green on blue.
void DrawFrame(Platform& p, std::string_view title, FrameColours colours = {});

// `count` blanks at (row, col) in the colours in force.
void Blanks(Platform& p, int row, int col, int count);
void BlankPromptLines(Platform& p);
void BlankLeftPanel(Platform& p, int from_row, int to_row);
void BlankRightPanel(Platform& p, int from_row, int to_row);

// Waits for y, Y, n or N (other keys are ignored, nothing is echoed); true for y or Y.
bool WaitYesNo(Platform& p);

// "File Name  :" at (21, 4) in yellow, the line typed at (21, 18) in light magenta, then
// "Are you sure  (y/n) " at (22, 4) with the cursor at (22, confirm_col). On n the prompt lines
// are blanked and the name asked again; on y they are blanked and the typed line returned.
std::string AskFileName(Platform& p, int confirm_col);

// The points of the curve in the right panel: `heading` at (3, 44) in light red, point k on
// row k + 3 from column 43 with the pictures of `format`; with more than 19 points the points
// from 20 onward, point k on row k - 16.
struct DataListFormat {
  const char* heading;
  const char* number_picture;
  const char* time_picture;
  const char* conc_picture;
};
void ShowDataList(Platform& p, const FitWorkspace& ws, const DataListFormat& format);

// The fitters' running display: the iteration count at (10, 10) and Wss at (10, 25), each a
// number followed by a line end; "Precision :" and epsilon at (row, 4).
void ShowIterationLine(Platform& p, int iteration_count, float wss);
void ShowPrecisionAt(Platform& p, int row, float epsilon);

// The statistical moments in light red on blue: "K = " and "R = " on `first_row`, "S0 = " and
// "S1 = " under them, then "S2 = " and "P5 = ", at columns 4 and 22.
void ShowMomentValues(Platform& p, const MomentsResult& moments, int first_row);

// A study file that cannot be used: the message (which names the file or the record) at
// (21, 4) in yellow, a tone, "Press any key to continue" at (22, 4), one key, then the
// launcher `launcher_file` is started. Returns the program's exit status.
int StopWithMessage(Platform& p, const std::string& message, std::string_view launcher_file);

// Starts `program_file` in place of this program; when it cannot be started its message is
// shown at (21, 4). Returns the exit status for Run.
int StartNext(Platform& p, std::string_view program_file);

}  // namespace felk::compute
