// The overwrite form editor: the user moves the cursor over the form on the screen, types over
// what it shows, and Enter reads the field under the cursor back from the screen.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace felk {

enum class KeySet { kNumeric, kText };
bool InKeySet(KeySet set, const Key& key);

// A field of a form: which one (kind and index are the form's own) and the columns its value
// is read from.
struct FieldSpan {
  int kind = 0;
  int index = 0;
  int from = 0, to = 0;
  bool SameField(const FieldSpan& other) const {
    return kind == other.kind && index == other.index;
  }
};
// The form's rules: the field under (row, col), if any.
using FieldLocator = std::function<std::optional<FieldSpan>(int row, int col)>;

enum class EditResult { kFieldEntered, kMoved, kConfirmed, kNotConfirmed };

struct EditOutcome {
  EditResult result = EditResult::kMoved;
  int row = 0, col = 0;  // where Enter was pressed
  FieldSpan field;       // kFieldEntered: the field read
  std::string text;      // kFieldEntered: its text as the screen shows it
};

class FormEditor {
 public:
  FormEditor(Platform& p, KeySet keys, FieldLocator fields)
      : p_(p), keys_(keys), fields_(std::move(fields)) {}

  // Command-line mode: the help line on row 23, the cursor at row 23, column 40.
  void StartCommandLine();
  // Field-entry mode: the cursor at the field; Enter without typing reads what it shows.
  void PlaceCursor(int row, int col);
  // Handles keys until the next Enter (or a confirmation answer).
  EditOutcome Next();

 private:
  void MoveTo(int row, int col);
  bool HandleArrow(const Key& key);

  Platform& p_;
  KeySet keys_;
  FieldLocator fields_;
  int row_ = 23, col_ = 40;
  int start_col_ = 40;   // where typing began, or where the cursor was placed
  bool placed_ = false;  // still where the program placed it
  bool typed_ = false;   // a key was typed since the last move
  bool command_line_ = false;
};

// Numeric value of a field's text: blanks are skipped wherever they stand, digits and at most
// one point are taken, reading stops at any other character; no digits gives 0.
float FieldNumber(const std::string& text);
// A whole number from a field, cut toward zero and kept within 0..limit.
int FieldCount(const std::string& text, int limit);

}  // namespace felk
