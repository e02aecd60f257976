// Driving a form with the editor: entering one field, and the modify mode that edits a form
// from the command line until the user confirms it.
#pragma once

#include <functional>
#include <string>

#include "data_entry/form_editor.h"

namespace felk {

struct FormRules {
  KeySet keys = KeySet::kNumeric;
  FieldLocator fields;
  std::function<void()> draw;
  // Stores an entered field into memory; true when the form must be redrawn.
  std::function<bool(const EditOutcome&)> store;
  // An Enter on this row or below redraws the form and returns to the command line.
  std::function<int()> redraw_row;
  // Asked when the user confirms; false beeps and keeps the form open.
  std::function<bool()> may_confirm;
};

// Field entry at (row, col): returns the text of that field once it is entered. Fields the
// user enters elsewhere on the way are stored as in modify mode.
std::string EnterField(Platform& p, const FormRules& rules, int row, int col);

// Modify mode until confirmed. `draw_first` false keeps the form as the screen shows it.
void ModifyForm(Platform& p, const FormRules& rules, bool draw_first = true);

}  // namespace felk
