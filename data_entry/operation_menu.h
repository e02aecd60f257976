// The three-option menus of append and delete, drawn in the option box.
#pragma once

#include <array>

#include "platform/platform.h"

namespace felk {

struct OperationMenu {
  const char* heading;
  std::array<const char*, 3> options;
  int option_col;
  const char* prompt;
  bool beep_on_other_keys;
};

// Draws the menu and returns the confirmed option, 1 to 3.
int SelectOperation(Platform& p, const OperationMenu& menu);

}  // namespace felk
