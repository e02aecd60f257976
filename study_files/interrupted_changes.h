// The start of every program that works on studies: a change of a study that a program was
// stopped in the middle of is finished (study_files/study_change.h), and the user is told.
#pragma once

#include "platform/platform.h"

namespace felk {

// One line for each study finished, shown on row 25 at the program's first wait.
void FinishInterruptedChanges(Platform& p);

}  // namespace felk

namespace felk {

// RunProgram for a program that works on studies: unfinished changes are finished first.
template <int (*Run)(Platform&)>
int RunStudyProgram(const char* program_name) {
  return RunProgram(program_name, [](Platform& p) {
    FinishInterruptedChanges(p);
    return Run(p);
  });
}

}  // namespace felk
