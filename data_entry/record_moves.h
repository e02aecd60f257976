// Moving C-T records inside the data file, as appends and deletes need, with the progress line
// on row 23.
#pragma once

#include "platform/platform.h"
#include "platform/status.h"
#include "study_files/data_file.h"

namespace felk {

// For r = last down to first: record r is written at r + distance. `buffer` ends holding the
// record read last.
Status MoveRecordsUp(Platform& p, DataFile& file, int first, int last, int distance,
                     CtRecord& buffer);

}  // namespace felk
