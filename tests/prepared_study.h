// The key files of tests/keys replayed once per test process, each in its own folder, so that
// the flow tests and the interrupted runs can compare against the files they leave; and
// golden files of printer listings.
#pragma once

#include <string>

#include "tests/e2e_support.h"

namespace felk::e2e {

enum class Flow {
  kTypical,        // typical_study.keys from an empty folder: THEOPHYL.tit/.inp/.out
  kSimplified,     // simplified.keys from an empty folder: the SIMPLE files
  kSpecified,      // specified.keys on a copy of the typical study: records 29-31 added
  kModifyDelete,   // modify_delete.keys on a copy of the typical study: backups, one subject less
  kOutputScreens,  // output_screens.keys on a copy of the typical study: nothing is written
  kAppendSubject,  // append_subject.keys on a copy of the typical study: a third subject in group 1
  kExtravascular,  // extravascular.keys from an empty folder: ORALDRUG, one group of two subjects
  kBatchNonlinear,  // batch_nonlinear.keys on a copy of the typical study: felkbat with model 10
  kNewStudyAgain,   // new_study_again.keys on a copy of the typical study: THEOPHYLLINE typed anew
  kAppendGroup,     // append_group.keys on a copy of the typical study: a third group of one
  kOutputPrintouts,  // output_printouts.keys on a copy of the typical study: more printouts
};

struct PreparedStudy {
  std::string dir;  // the folder after the run
  ProgramRun run;
};

// Runs the flow on first use; later calls return the same folder. Tests that change files
// copy the folder first.
const PreparedStudy& Prepared(Flow flow);
const char* KeysOf(Flow flow);
// The flow starts in a copy of the typical study's files (else in an empty folder).
bool StartsFromTypical(Flow flow);
// Copies the study files (not the screen log, printer file or plots) of `from` into `to`.
void CopyStudyFiles(const std::string& from, const std::string& to);

// Compares `text` with tests/golden/`name`, line by line, reporting the first difference.
// With FELK_UPDATE_GOLDEN=1 in the environment the golden file is written instead.
void ExpectMatchesGolden(const std::string& text, const std::string& name);

}  // namespace felk::e2e
