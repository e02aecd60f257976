/*
 * Draws a menu from a table and runs its choose-and-confirm loop. SelectMenuOption shows the
 * prompt, waits for a key that belongs to an option, and asks for confirmation; a no, or a redraw
 * after a wrong key, leads back to the prompt. Single keys are read through the wait hook when one
 * is set, while a typed answer comes straight from the platform.
 */
#include "screens/menu.h"

#include <optional>
#include <string>

#include "screens/colours.h"
#include "screens/yes_no.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

bool IsMenuOption(const MenuTable& menu, int option) {
  for (const MenuItem& item : menu.items) {
    if (item.option == option) return true;
  }
  return false;
}

Key WaitKey(Platform& platform, const MenuHooks& hooks) {
  return hooks.wait_key ? hooks.wait_key(platform) : platform.WaitKey();
}

void ShowPrompt(Platform& platform, const MenuTable& menu) {
  platform.Color(kYellow, kBlue);
  platform.PrintAt(menu.prompt_row, menu.prompt_column, menu.prompt);
  platform.ShowCursor(true);
  if (menu.set_wait_colours) platform.Color(menu.wait_colours.fg, menu.wait_colours.bg);
}

// The key of an option; none when a key that chooses nothing made the menu redraw.
std::optional<Key> WaitForOption(Platform& platform, const MenuTable& menu,
                                 const MenuHooks& hooks) {
  for (;;) {
    const Key key = WaitKey(platform, hooks);
    if (IsMenuOption(menu, key.NumericValue())) return key;
    if (menu.beep_on_other_keys) platform.Beep();
    // Without a redraw hook the prompt is still standing and the wait simply goes on. A redraw may
    // have wiped it, so the empty result makes SelectMenuOption show it again.
    if (hooks.redraw) {
      hooks.redraw(platform);
      return std::nullopt;
    }
  }
}

void BlankQuestion(Platform& platform, const MenuTable& menu) {
  platform.PrintAt(menu.prompt_row, menu.blank_column, std::string(menu.blank_width, ' '));
}

bool Confirm(Platform& platform, const MenuTable& menu, const Key& key, const MenuHooks& hooks) {
  platform.Color(kLightGreen, kBlue);
  // The question goes on the prompt's row, so the prompt is wiped first; otherwise its ends could
  // show around the question.
  BlankQuestion(platform, menu);
  const std::string option =
      menu.option_as_number ? FreeNumber(static_cast<float>(key.NumericValue())) : key.Text();
  platform.PrintAt(menu.prompt_row, menu.question_column, "Option " + option + menu.question);
  const bool yes =
      menu.answer_by_key
          ? IsYesKey(WaitKey(platform, hooks))
          : IsYesAnswer(platform.InputLine(static_cast<std::size_t>(menu.answer_length)));
  // After a yes the question stays on the screen.
  if (!yes) BlankQuestion(platform, menu);
  return yes;
}

}  // namespace

void DrawMenuItems(Platform& platform, const MenuTable& menu) {
  platform.Color(menu.item_colours.fg, menu.item_colours.bg);
  for (const MenuItem& item : menu.items) {
    platform.PrintAt(item.row, menu.item_column, item.text);
  }
}

int SelectMenuOption(Platform& platform, const MenuTable& menu, const MenuHooks& hooks) {
  for (;;) {
    ShowPrompt(platform, menu);
    const std::optional<Key> key = WaitForOption(platform, menu, hooks);
    // Without a key there is nothing to confirm, and the loop returns to the prompt.
    if (key && Confirm(platform, menu, *key, hooks)) return key->NumericValue();
  }
}

}  // namespace felk
