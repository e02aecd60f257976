/*
 * Copies a study's title, data and results files to their backups in that order, leaving earlier
 * copies in place if a later one fails.
 */
#include "study_files/study_backup.h"

#include <array>
#include <utility>

#include "platform/files.h"

namespace felk {

Status BackUpStudy(const StudyFileNames& names) {
  const std::array<std::pair<const std::string*, const std::string*>, 3> copies = {{
      {&names.title, &names.title_backup},
      {&names.data, &names.data_backup},
      {&names.results, &names.results_backup},
  }};
  for (const auto& [from, to] : copies) {
    // A missing file is no error.
    if (!FileExists(*from)) continue;
    if (Status copied = CopyFileAtomically(*from, *to); !copied) return copied;
  }
  return Status::Ok();
}

}  // namespace felk
