// Moving C-T records inside the data file, as appends and deletes need, with the progress line
// on row 23.
#pragma once

#include "platform/platform.h"
#include "platform/status.h"
#include "study_files/data_file.h"

namespace felk {

// Reads records first to last, so that an operation stops before it changes anything when
// one of them is damaged.
Status CheckRecordsReadable(const DataFile& file, int first, int last);

// For r = last down to first: record r is written at r + distance. `buffer` ends holding the
// record read last.
Status MoveRecordsUp(Platform& p, DataFile& file, int first, int last, int distance,
                     CtRecord& buffer);

// Writes records first to last as records without data (PairCount 0): the slots a move has
// opened, so that none of them shows a copy of the record moved out of it before its own data
// are typed.
Status ClearRecords(DataFile& file, int first, int last);

}  // namespace felk
