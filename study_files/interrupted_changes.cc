/*
 * Calls the overload without arguments and hands its lines to Platform's Notify.
 */
#include "study_files/interrupted_changes.h"

#include "study_files/study_change.h"

namespace felk {

void FinishInterruptedChanges(Platform& p) {
  for (std::string& line : FinishInterruptedChanges()) p.Notify(std::move(line));
}

}  // namespace felk
