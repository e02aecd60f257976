// Menu option 4: append new dosage groups, or subjects to a group, after backing up the study.
#pragma once

#include "data_entry/session.h"
#include "platform/platform.h"

namespace felk {

void AppendData(Platform& p, EntrySession& s);

}  // namespace felk
