// Menu options 2 and 3: change the title file, or one data record.
#pragma once

#include "data_entry/session.h"
#include "platform/platform.h"

namespace felk {

void ModifyTitleFile(Platform& p, EntrySession& s);
void ModifyDataRecord(Platform& p, EntrySession& s);

}  // namespace felk
