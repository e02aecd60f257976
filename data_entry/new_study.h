// A new study typed in from the beginning (menu option 1), the route selection, and the
// simplified input of one curve into the SIMPLE files.
#pragma once

#include "data_entry/session.h"
#include "platform/platform.h"

namespace felk {

// Sets title.RouteCode and RouteName from the user's confirmed choice.
void SelectRoute(Platform& p, StudyTitle& title);
void NewStudyInput(Platform& p, EntrySession& s);
// Ends by asking for the auto computation program; returns the program's exit status.
int SimplifiedInput(Platform& p, EntrySession& s);

}  // namespace felk
