#include "data_entry/backups.h"

#include <array>
#include <cstdio>

#include "data_entry/screen_parts.h"
#include "platform/files.h"
#include "study_files/study_names.h"

namespace felk {

bool MakeBackupCopies(Platform& p, const EntrySession& s) {
  p.Cls();
  PrintIn(p, 13, 1, 10, 20, "Please Waiting for Copy files");
  const StudyFileNames names = StudyFilesFor(s.base);
  const std::array<std::array<const std::string*, 2>, 3> copies = {{
      {&s.TitleFileName, &names.title_backup},
      {&s.DataFileName, &names.data_backup},
      {&names.results, &names.results_backup},
  }};
  for (const auto& [from, to] : copies) {
    if (!FileExists(*from)) continue;
    const Status status = CopyFileAtomically(*from, *to);
    if (!status) {
      ShowFailure(p, status.message);
      return false;
    }
  }
  p.Color(7, 9);
  return true;
}

bool KeepReplacedStudy(Platform& p, const EntrySession& s) {
  if (!FileExists(s.TitleFileName) && !FileExists(s.DataFileName)) return true;
  return MakeBackupCopies(p, s);
}

}  // namespace felk
