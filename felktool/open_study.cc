/*
 * Sets the file names first, then runs three checked steps and stops at the first that fails.
 */
#include "felktool/open_study.h"

namespace felk::tool {

Status OpenComputedStudy(const std::string& base, OutputStudy& study) {
  SetStudyFileNames(study, base, false);
  if (Status s = CheckStudyFiles(study); !s) return s;
  if (Status s = ReadOutputTitle(study); !s) return s;
  return FixResultsLayout(study);
}

}  // namespace felk::tool
