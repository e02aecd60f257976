#include "launcher/launcher.h"

#include <array>
#include <string>

#include "launcher/flag_update.h"
#include "launcher/model_viewer.h"
#include "screens/frame.h"
#include "screens/colours.h"
#include "screens/menu.h"
#include "study_files/study_names.h"

namespace felk {
namespace {

enum class Action { kStart, kModels, kExit };

struct MenuOption {
  int digit;
  const char* text;      // at column 15 of row 3 + 2 * digit
  Action action;
  const char* program;   // started for kStart
  int simplified_flag;   // written to the flag file once the option is confirmed
};

constexpr std::array<MenuOption, 8> kMainMenu = {{
    {1, "1.    Input or Modify Data", Action::kStart, "a:felkin.exe", 0},
    {2, "2.    Computation for Mean C-T Data or Selection of Models", Action::kStart,
     "a:felkauto.exe", 0},
    {3, "3.    Computation for Batch or Groups of C-T Data", Action::kStart, "a:felkbat.exe", 0},
    {4, "4.    Algorithms and Conditions Specified by User", Action::kStart, "a:felkspec.exe", 0},
    {5, "5.    Output of Computed Results", Action::kStart, "a:felkout.exe", 0},
    {6, "6.    Simplified System", Action::kStart, "A:FELKIN.exe", 1},
    {7, "7.    Definition of Pharmacokinetic Models", Action::kModels, nullptr, 0},
    {8, "8.    Exit", Action::kExit, nullptr, 0},
}};

constexpr int kMessageRow = 23;

// The options at column 15 of row 3 + 2 x digit; the question answered by a typed line.
MenuTable MainMenuTable() {
  MenuTable table{.items = {},
                  .item_column = 15,
                  .item_colours = {kWhite, kLightBlue},
                  .prompt_row = 21,
                  .prompt_column = 25,
                  .prompt = "Please Select the Option ( 1-8 ) :",
                  .set_wait_colours = true,
                  .wait_colours = {kWhite, kLightBlue},
                  .blank_column = 2,
                  .blank_width = 76,
                  .question_column = 20,
                  .question = ", are you sure (y/n) ",
                  .option_as_number = true};
  for (const MenuOption& option : kMainMenu) {
    table.items.push_back({option.digit, option.text, 3 + 2 * option.digit});
  }
  return table;
}

void ShowTitleScreen(Platform& p) {
  p.Color(kWhite, kLightBlue, kCyan);
  p.Cls();
  DrawDoubleFrame(p, 3, 20, 9, 70);
  p.PrintAt(6, 22, "FELK   COMPARTMENT   WORKBENCH");
  p.PrintAt(8, 36, "( F E L K )");
  p.PrintAt(15, 35, "Version 1.0");
  p.Color(kYellow, kBlue);
  p.PrintAt(23, 25, "Press [");
  p.Color(kLightRed, kBlue);
  p.PrintAt(23, 32, "ANY KEY");
  p.Color(kYellow, kBlue);
  p.PrintAt(23, 39, "] to Continue");
  p.ShowCursor(true);
  p.WaitKey();
  p.Color(kWhite, kLightBlue);
}

void DrawMainMenu(Platform& p) {
  p.Cls();
  DrawDoubleFrame(p, 1, 22, 1, 80);
  p.Color(kLightRed, kBlue);
  p.PrintAt(3, 35, "MAIN  MENU");
  DrawMenuItems(p, MainMenuTable());
}

// A failure the user must see (a missing program, an unwritable flag file): shown below the
// menu until the menu is drawn again.
void ShowProblem(Platform& p, const std::string& message) {
  p.Color(kLightRed, kBlue);
  p.PrintAt(kMessageRow, 2, message.substr(0, 78));
  p.Color(kWhite, kLightBlue);
  p.Beep();
}

// Asks for an option until a digit 1-8 is pressed and confirmed with "y" or "Y". A key that
// chooses nothing draws the menu afresh, which also clears a problem shown below it.
const MenuOption& ChooseOption(Platform& p, const std::string& problem) {
  DrawMainMenu(p);
  if (!problem.empty()) ShowProblem(p, problem);
  const int digit =
      SelectMenuOption(p, MainMenuTable(), {.wait_key = nullptr, .redraw = DrawMainMenu});
  return kMainMenu[digit - 1];
}

}  // namespace

int RunLauncher(Platform& p) {
  ShowTitleScreen(p);
  std::string problem;
  for (;;) {
    const MenuOption& option = ChooseOption(p, problem);
    problem.clear();
    Status written = UpdateSimplifiedFlag(option.simplified_flag);
    if (option.action == Action::kExit) {
      if (written) return 0;
      // The launcher still ends, but not before the user has seen why the flag is not saved.
      ShowProblem(p, written.message);
      p.WaitKey();
      return 1;
    }
    if (!written) {
      problem = "Option " + std::to_string(option.digit) + " cannot start: " + written.message;
      continue;
    }
    if (option.action == Action::kModels) {
      ShowModelDefinitions(p);
      continue;
    }
    Status started = p.StartProgram(option.program);
    if (started) return 0;
    problem = started.message;
  }
}

}  // namespace felk
