/*
 * Walks ranges of records one at a time and stops at the first failed read or write, so the
 * records handled before it stay changed.
 */
#include "data_entry/record_moves.h"

#include "data_entry/screen_parts.h"
#include "study_files/number_text.h"

namespace felk {

Status CheckRecordsReadable(const DataFile& file, int first, int last) {
  CtRecord record;
  for (int r = first; r <= last; ++r) {
    const Status status = file.Read(r, record);
    if (!status) return status;
  }
  return Status::Ok();
}

Status MoveRecordsUp(Platform& p, DataFile& file, int first, int last, int distance,
                     CtRecord& buffer) {
  // Starting at the top keeps overlapping ranges intact: moving 3 to 5 by 1 writes 6, 5, 4, while
  // starting at 3 would overwrite record 4 unread.
  for (int r = last; r >= first; --r) {
    Status status = file.Read(r, buffer);
    if (status) status = file.Write(r + distance, buffer);
    if (!status) return status;
    PrintIn(p, 12, 1, 23, 1, "DATA  :" + FreeNumber(static_cast<float>(r)));
    PrintIn(p, 10, 1, 23, 15, " is replaced");
  }
  return Status::Ok();
}

Status ClearRecords(DataFile& file, int first, int last) {
  for (int r = first; r <= last; ++r) {
    if (Status status = file.Write(r, CtRecord{}); !status) return status;
  }
  return Status::Ok();
}

}  // namespace felk
