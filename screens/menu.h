// A menu as a table: its option rows, where and in which colours they and the prompt stand,
// which keys choose, and how the choice is confirmed ("Option n, Are You Sure (y/n)", only y or
// Y confirms). Drawing and the key loop read the same table; each program keeps its own
// positions and texts.
#pragma once

#include <functional>
#include <vector>

#include "platform/platform.h"

namespace felk {

struct MenuColours {
  int fg, bg;
};

struct MenuItem {
  int option;        // the digit key that chooses it
  const char* text;  // drawn at (row, MenuTable::item_column)
  int row;
};

struct MenuTable {
  std::vector<MenuItem> items;
  int item_column;
  MenuColours item_colours;

  // The prompt, in yellow on blue; `wait_colours`, when set, are taken while the key is awaited.
  int prompt_row, prompt_column;
  const char* prompt;
  bool set_wait_colours = false;
  MenuColours wait_colours{0, 0};
  bool beep_on_other_keys = true;  // a key that chooses nothing beeps

  // The question on the prompt row, in light green on blue, after the row's part
  // [blank_column, blank_column + blank_width) is blanked; it is blanked again after a no.
  int blank_column, blank_width;
  int question_column;
  const char* question;           // after "Option n"
  bool option_as_number = false;  // n as a number is printed (" 5 ") rather than as the key
  // Answered by one key, or by a typed line of at most `answer_length` characters.
  bool answer_by_key = false;
  int answer_length = 255;
};

// What a program does its own way: how it waits for a key (default Platform::WaitKey), and
// what it redraws after a key that chooses nothing (default nothing; the prompt is then shown
// again).
struct MenuHooks {
  std::function<Key(Platform&)> wait_key;
  std::function<void(Platform&)> redraw;
};

// Draws the option rows in the item colours.
void DrawMenuItems(Platform& platform, const MenuTable& menu);
// Asks for an option until one of the menu's digits is pressed and confirmed; returns it.
int SelectMenuOption(Platform& platform, const MenuTable& menu, const MenuHooks& hooks = {});

}  // namespace felk
