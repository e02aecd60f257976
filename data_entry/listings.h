// Menu options 6 and 7: a study listed on the screen through its forms, or at the printer.
#pragma once

#include "data_entry/session.h"
#include "platform/platform.h"

namespace felk {

void ListOnScreen(Platform& p, EntrySession& s);
void ListAtPrinter(Platform& p, EntrySession& s);

}  // namespace felk
