/*
 * Asks the two questions a batch run needs for a dosage group, and returns only a confirmed
 * answer. AskModel reads a typed line and AskWeight a single key. Both clear the panels and draw
 * their list once, then loop over prompt, answer and y/n, so a refusal repeats the prompt without
 * redrawing the list. The lists are tables of positions and texts, which ShowLines prints in the
 * colour the caller has set.
 */
#include "batch/batch_choices.h"

#include <cmath>
#include <string>

#include "screens/compute_screen.h"
#include "study_files/number_text.h"

namespace felk::batch {
namespace {

using namespace compute;

struct ListLine {
  int row;
  int col;
  const char* text;
};

// The numbers in these texts are what the user types. ModelOfTyped has the range 1 to 12 built in,
// so a model added here needs that range widened too.
constexpr ListLine kModelList[] = {
    {3, 42, "Linear Compartment Models"},
    {4, 42, "1 -   IV      One-COMP    Model"},
    {5, 42, "2 -   IV      Two-COMP    Model"},
    {6, 42, "3 -   IV      Three-COMP  Model"},
    {7, 42, "4 -   INF     One-COMP    Model"},
    {8, 42, "5 -   INF     Two-COMP    Model"},
    {9, 42, "6 -   PO/IM   One-COMP    Model"},
    {10, 57, "and a time lag"},
    {11, 42, "7 -   PO/IM   One-COMP    Model"},
    {12, 57, "no time lag "},
    {13, 42, "8 -   PO/IM   Two-COMP    Model "},
    {14, 57, "and a time lag"},
    {15, 42, "9 -   PO/IM   Two-COMP    Model"},
    {16, 57, "no time lag"},
    {18, 42, "Nonlinear Models (M-M Output)"},
    {19, 42, "10 -  IV      One-COMP    Model"},
    {20, 42, "11 -  INF     One-COMP    Model"},
    {21, 42, "12 -  PO/IM   One-COMP    Model"},
};

constexpr ListLine kRouteLines[] = {
    {8, 4, "IV     ===   i.v. injection "},
    {9, 4, "INF    ===   constant i.v. infusion "},
    {10, 4, "PO/IM  ===   extravenous "},
};

constexpr ListLine kWeightList[] = {
    {10, 45, "1 -  1"},
    {12, 45, "2 -  1/c"},
    {14, 45, "3 -  1/(C*C)"},
};

// The question has 19 characters from column 4, so it ends in column 22 and two columns stay free
// before the answer.
constexpr int kConfirmCol = 25;

template <std::size_t N>
void ShowLines(Platform& p, const ListLine (&lines)[N]) {
  for (const ListLine& line : lines) p.PrintAt(line.row, line.col, line.text);
}

void BlankChoiceScreen(Platform& p) {
  BlankPromptLines(p);
  BlankRightPanel(p, 3, 22);
  BlankLeftPanel(p, 3, 19);
}

// "Are you sure (y/n) " at (22, 4), in the colour the typed model left (light green), and the
// y/n key with the cursor at (22, 25).
bool ConfirmModel(Platform& p) {
  p.PrintAt(22, 4, "Are you sure (y/n) ");
  p.Locate(22, kConfirmCol);
  return WaitYesNo(p);
}

// The model number of a typed line: its value rounded to a whole number, 0 when it is not one
// of the models.
int ModelOfTyped(const std::string& typed) {
  const float value = ParseNumber(typed);
  // The negated range also refuses NaN. The bounds are those of rounding: 0.5 becomes 1 and 12.4
  // becomes 12, while 12.5 would become 13.
  if (!(value >= 0.5f && value < 12.5f)) return 0;
  return static_cast<int>(std::lround(value));
}

}  // namespace

int AskModel(Platform& p, int g) {
  BlankChoiceScreen(p);
  p.Color(kLightMagenta, kBlue);
  p.PrintAt(3, 15, "Select A Model ");
  p.PrintAt(4, 15, Cp437(95, 15));
  p.PrintAt(6, 4, "Group No. : " + FreeNumber(static_cast<float>(g)));
  ShowLines(p, kRouteLines);
  p.Color(kYellow, kBlue);
  ShowLines(p, kModelList);
  for (;;) {
    p.Color(kYellow, kBlue);
    p.PrintAt(21, 4, "Select the Option  : ");
    p.Color(kLightGreen, kBlue);
    p.Locate(21, 26);
    p.ShowCursor(true);
    const int model = ModelOfTyped(p.InputLine());
    if (model == 0) {
      BlankPromptLines(p);
      continue;
    }
    const bool sure = ConfirmModel(p);
    p.ShowCursor(false);
    BlankPromptLines(p);
    if (sure) return model;
  }
}

int AskWeight(Platform& p, int g) {
  BlankChoiceScreen(p);
  p.Color(kLightRed, kBlue);
  p.PrintAt(3, 42, "Select A Weighing Factor");
  p.PrintAt(4, 42, std::string(28, '-'));
  p.PrintAt(7, 45, "Group : " + FreeNumber(static_cast<float>(g)));
  ShowLines(p, kWeightList);
  for (;;) {
    p.Color(kYellow, kBlue);
    p.PrintAt(21, 4, "Select the Option");
    // Starting at 0 forces at least one key to be read; keys outside 1 to 3 are passed over
    // without a message.
    int choice = 0;
    while (choice < 1 || choice > 3) choice = p.WaitKey().NumericValue();
    // This text covers the prompt on the same row: 18 characters before the number against the
    // prompt's 17.
    p.PrintAt(21, 4, "Weighing Factor : " + FreeNumber(static_cast<float>(choice)));
    p.PrintAt(22, 4, "Are you sure (y/n) ");
    p.Color(kBlue, kWhite);
    p.PrintAt(22, kConfirmCol, "    ");
    p.Color(kYellow, kBlue);
    p.Locate(22, kConfirmCol);
    const bool sure = WaitYesNo(p);
    BlankPromptLines(p);
    // Keys count from 1 and weight codes from 0, so key 3, 1/(C*C), returns 2.
    if (sure) return choice - 1;
  }
}

}  // namespace felk::batch
