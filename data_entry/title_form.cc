/*
 * Runs the title form by handing the general form editor a set of rules: which field a cursor
 * position belongs to, how to draw, and how to store an edited value. A new title is first typed
 * item by item and then passed to the same modify mode that an existing title enters directly.
 * Values are taken from the screen columns, so TitleValueFromScreen decides where each one ends.
 */
#include "data_entry/title_form.h"

#include "data_entry/screen_parts.h"
#include "screens/colours.h"
#include "study_files/study_names.h"

namespace felk {

namespace {

constexpr int kFirstItemRow = 6;
constexpr int kValueCol = 40;
constexpr int kValueLastCol = 75;
constexpr int kItemsEndRow = kFirstItemRow + kTitleItemCount;  // 17: Enter here redraws

}  // namespace

void DrawTitleForm(Platform& p, const StudyTitle& title) {
  p.Cls();
  DrawDoubleFrame(p, 1, 22);
  PrintIn(p, 13, 1, 4, 15,
          "A Pharmcokinetics Study of " + title.TitleItems[0].value + " in " +
              title.TitleItems[1].value);
  for (int i = 0; i < kTitleItemCount; ++i) {
    const int row = kFirstItemRow + i;
    PrintIn(p, 10, 1, row, 5, title.TitleItems[i].label);
    p.PrintAt(row, 30, "......");
    PrintIn(p, 14, 1, row, kValueCol, title.TitleItems[i].value);
  }
}

std::string TitleValueFromScreen(const std::string& text) {
  // "mg" followed by blanks becomes "mg " with one blank kept; text that starts with two blanks is
  // cut to a lone blank and becomes empty.
  const std::size_t pair = text.find("  ");
  if (pair == std::string::npos) return text;
  std::string value = text.substr(0, pair + 1);
  return value == " " ? std::string() : value;
}

// The rules hold references to `p` and `title`, so both must outlive them.
FormRules TitleFormRules(Platform& p, StudyTitle& title) {
  FormRules rules;
  rules.keys = KeySet::kText;
  rules.fields = [](int row, int) -> std::optional<FieldSpan> {
    if (row < kFirstItemRow || row >= kItemsEndRow) return std::nullopt;
    // The index is the distance from the first item row: row 8 edits TitleItems[2].
    return FieldSpan{0, row - kFirstItemRow, kValueCol, kValueLastCol};
  };
  rules.draw = [&p, &title] { DrawTitleForm(p, title); };
  rules.store = [&title](const EditOutcome& out) {
    title.TitleItems[out.field.index].value = TitleValueFromScreen(out.text);
    return false;
  };
  rules.redraw_row = [] { return kItemsEndRow; };
  return rules;
}

void EnterTitleForm(Platform& p, StudyTitle& title) {
  FormRules rules = TitleFormRules(p, title);
  rules.draw();
  for (int i = 0; i < kTitleItemCount; ++i) {
    for (;;) {
      p.Color(kWhite, kLightBlue);
      const std::string text = EnterField(p, rules, kFirstItemRow + i, kValueCol);
      title.TitleItems[i].value = TitleValueFromScreen(text);
      // Only the first item repeats until it has a value; the others may stay empty.
      if (i > 0 || !title.TitleItems[0].value.empty()) break;
      p.Beep();
    }
  }
  // Item 1 names the study's files: it may not be emptied before the form is confirmed.
  rules.may_confirm = [&title] { return !SafeBaseName(title.TitleItems[0].value).empty(); };
  // The form is already on the screen with the typed values, so it is not drawn again.
  ModifyForm(p, rules, /*draw_first=*/false);
}

void ModifyTitleForm(Platform& p, StudyTitle& title) { ModifyForm(p, TitleFormRules(p, title)); }

}  // namespace felk
