/*
 * Runs FormEditor against a form's rules: EnterField repeats until the wanted field has been read,
 * and ModifyForm keeps editing until a confirmation is accepted. Both let rules.store decide
 * whether a stored entry needs the form redrawn.
 */
#include "data_entry/form_modify.h"

namespace felk {

std::string EnterField(Platform& p, const FormRules& rules, int row, int col) {
  const std::optional<FieldSpan> wanted = rules.fields(row, col);
  FormEditor editor(p, rules.keys, rules.fields);
  for (;;) {
    editor.PlaceCursor(row, col);
    const EditOutcome out = editor.Next();
    if (!wanted) return out.text;  // no field there: nothing to wait for
    if (out.result != EditResult::kFieldEntered) continue;
    // The wanted text goes back to the caller unstored; only entries in other fields go through
    // store.
    if (wanted && out.field.SameField(*wanted)) return out.text;
    if (rules.store(out)) rules.draw();
  }
}

void ModifyForm(Platform& p, const FormRules& rules, bool draw_first) {
  FormEditor editor(p, rules.keys, rules.fields);
  if (draw_first) rules.draw();
  editor.StartCommandLine();
  for (;;) {
    const EditOutcome out = editor.Next();
    bool redraw = false;
    switch (out.result) {
      case EditResult::kConfirmed:
        if (!rules.may_confirm || rules.may_confirm()) return;
        p.Beep();
        redraw = true;
        break;
      case EditResult::kNotConfirmed:
        redraw = true;
        break;
      case EditResult::kFieldEntered:
        // The store call stands first so that the value is kept even when the row alone would
        // force a redraw.
        redraw = rules.store(out) || out.row >= rules.redraw_row();
        break;
      case EditResult::kMoved:
        redraw = out.row >= rules.redraw_row();
        break;
    }
    if (redraw) {
      rules.draw();
      editor.StartCommandLine();
    }
  }
}

}  // namespace felk
