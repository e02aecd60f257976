// The typical study, typed and computed once per test process through the launcher, and
// golden files of printer listings.
#pragma once

#include <string>

#include "tests/e2e_support.h"

namespace felk::e2e {

struct PreparedStudy {
  std::string dir;  // folder holding THEOPHYL.tit/.inp/.out after tests/keys/typical_study.keys
  ProgramRun run;
};

// Runs the session on first use; later calls return the same folder. Tests that change files
// copy the folder first.
const PreparedStudy& TypicalStudy();

// Compares `text` with tests/golden/`name`, line by line, reporting the first difference.
// With FELK_UPDATE_GOLDEN=1 in the environment the golden file is written instead.
void ExpectMatchesGolden(const std::string& text, const std::string& name);

}  // namespace felk::e2e
