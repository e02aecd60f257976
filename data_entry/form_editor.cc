/*
 * Treats the screen itself as the edit buffer: typed characters go straight to the display, and
 * Enter reads the field's columns back with RowText. Next runs the key loop and reports each Enter
 * as an outcome, while the caller decides what to store or redraw. The flags for a placed cursor,
 * typed text and the command line carry over between calls and decide what Enter means, so
 * StartCommandLine or PlaceCursor sets the mode before Next is called.
 */
#include "data_entry/form_editor.h"

#include <cmath>
#include <cstdlib>

#include "data_entry/screen_parts.h"
#include "screens/colours.h"

namespace felk {

namespace {

constexpr int kCommandRow = 23;
constexpr int kTopRow = 2;
constexpr int kLeftCol = 2;
constexpr int kRightCol = 78;

}  // namespace

bool InKeySet(KeySet set, const Key& key) {
  if (key.extended) return false;
  const int c = key.code;
  if ((c >= '0' && c <= '9') || c == '.' || c == ' ') return true;
  if (set == KeySet::kNumeric) return false;
  return c == '_' || c == '-' || c == '/' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void FormEditor::StartCommandLine() {
  PrintIn(p_, 12, 1, 23, 1, "MODIFY: ");
  PrintIn(p_, 14, 1, 23, 8,
          " key " + Cp437(24) + "," + Cp437(25) + "," + Cp437(26) + "," + Cp437(27) + " to move ");
  PrintIn(p_, 12, 1, 23, 29, "CURSOR");
  PrintIn(p_, 14, 1, 23, 46, "key ");
  PrintIn(p_, 12, 1, 23, 50, "[ENTER]");
  PrintIn(p_, 14, 1, 23, 57, " to ");
  PrintIn(p_, 12, 1, 23, 62, "CONFIRM OR INPUT");
  command_line_ = true;
  MoveTo(kCommandRow, 40);
}

// With command_line_ cleared, Enter on row 23 returns kMoved instead of asking for confirmation.
void FormEditor::PlaceCursor(int row, int col) {
  row_ = row;
  col_ = col;
  start_col_ = col;
  command_line_ = false;
  placed_ = true;
  typed_ = false;
}

void FormEditor::MoveTo(int row, int col) {
  row_ = row;
  col_ = col;
  start_col_ = col;
  placed_ = false;
  typed_ = false;
}

bool FormEditor::HandleArrow(const Key& key) {
  // Leaving row 23 by the up arrow keeps command_line_ set, so coming back down and pressing Enter
  // still asks the question.
  if (row_ == kCommandRow && !key.IsScan(kScanUp)) return false;
  if (key.IsScan(kScanUp) && row_ > kTopRow) {
    MoveTo(row_ - 1, col_);
  } else if (key.IsScan(kScanDown) && row_ < kCommandRow) {
    MoveTo(row_ + 1, col_);
  } else if (key.IsScan(kScanLeft) && col_ > kLeftCol) {
    MoveTo(row_, col_ - 1);
  } else if (key.IsScan(kScanRight) && col_ < kRightCol) {
    MoveTo(row_, col_ + 1);
  } else {
    return false;
  }
  return true;
}

EditOutcome FormEditor::Next() {
  for (;;) {
    p_.Locate(row_, col_);
    p_.ShowCursor(true);
    const Key key = p_.WaitKey();
    if (key.extended) {
      if (!HandleArrow(key)) p_.Beep();
      continue;
    }
    if (key.IsEnter()) break;
    // On the command line only Enter and the up arrow mean something.
    if (row_ == kCommandRow || !InKeySet(keys_, key) || col_ >= kRightCol) {
      p_.Beep();
      continue;
    }
    // Only the first key after a move sets this, so that after Enter the cursor lands one row down
    // under the start of the typed text.
    if (!typed_) start_col_ = col_;
    typed_ = true;
    p_.Color(kLightRed, kBlue);
    p_.PrintAt(row_, col_, std::string(1, static_cast<char>(key.code)));
    ++col_;
  }

  EditOutcome out;
  out.row = row_;
  out.col = col_;
  if (row_ == kCommandRow && !command_line_) {
    out.result = EditResult::kMoved;  // the caller places the cursor on its field again
    return out;
  }
  if (row_ == kCommandRow) {
    p_.Color(kLightGreen, kBlue);
    BlankAt(p_, 23, 46, 34);
    p_.PrintAt(23, 50, "Are You Sure (y/n) ");
    const Key answer = p_.WaitKey();
    if (IsYesKey(answer)) {
      out.result = EditResult::kConfirmed;
    } else {
      p_.Beep();
      out.result = EditResult::kNotConfirmed;
    }
    return out;
  }
  // After typing, this column is the one past the last character, not where typing began.
  const std::optional<FieldSpan> field = fields_(row_, col_);
  // Enter after arrows alone reads nothing and only moves down, so passing over a field does not
  // store it again.
  if (field && (placed_ || typed_)) {
    out.result = EditResult::kFieldEntered;
    out.field = *field;
    out.text = p_.RowText(row_, field->from, field->to);
    MoveTo(row_ + 1, start_col_);
  } else {
    out.result = EditResult::kMoved;
    MoveTo(row_ + 1, col_);
  }
  return out;
}

float FieldNumber(const std::string& text) {
  std::string digits;
  bool point = false;
  for (char c : text) {
    if (c == ' ') continue;
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c == '.' && !point) {
      point = true;
      digits += c;
    } else {
      break;
    }
  }
  if (digits.find_first_of("0123456789") == std::string::npos) return 0;
  const float value = std::strtof(digits.c_str(), nullptr);
  // A run of digits too large for a float becomes infinite and is turned into 0.
  return std::isfinite(value) ? value : 0;
}

int FieldCount(const std::string& text, int limit) {
  const float value = FieldNumber(text);
  // Tested before the cast, which keeps a large value out of the int conversion: 40 with a limit
  // of 30 gives 30, while 12.7 gives 12.
  if (!(value < static_cast<float>(limit))) return limit;
  return static_cast<int>(value);
}

}  // namespace felk
