// The INPUT MENU: eight options, a digit key, and a y/n confirmation.
#pragma once

#include "platform/platform.h"

namespace felk {

enum InputMenuOption {
  kOptionInputData = 1,
  kOptionModifyTitle,
  kOptionModifyData,
  kOptionAppend,
  kOptionDelete,
  kOptionListScreen,
  kOptionListPrinter,
  kOptionExit,
};

void DrawInputMenu(Platform& p);
// Draws the menu and returns the confirmed option, 1 to 8.
int SelectInputMenuOption(Platform& p);

}  // namespace felk
