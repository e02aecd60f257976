// Menu option 5: delete a dosage group, or one subject, after backing up the study.
#pragma once

#include "data_entry/session.h"
#include "platform/platform.h"

namespace felk {

void DeleteData(Platform& p, EntrySession& s);

}  // namespace felk
