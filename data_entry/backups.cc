/*
 * Copies a study's files to their backups before an operation changes them, using the title and
 * data file names held by the session. A failed copy is shown to the user and returned as false.
 */
#include "data_entry/backups.h"

#include "data_entry/screen_parts.h"
#include "platform/files.h"
#include "screens/colours.h"
#include "study_files/study_backup.h"
#include "study_files/study_names.h"

namespace felk {
namespace {

// The study's names, with the title and data files as the session found them.
StudyFileNames SessionFiles(const EntrySession& s) {
  StudyFileNames names = StudyFilesFor(s.base);
  names.title = s.TitleFileName;
  names.data = s.DataFileName;
  return names;
}

bool Shown(Platform& p, const Status& status) {
  if (!status) ShowFailure(p, status.message);
  return status.ok;
}

}  // namespace

bool MakeBackupCopies(Platform& p, const EntrySession& s) {
  p.Cls();
  PrintIn(p, 13, 1, 10, 20, "Please Waiting for Copy files");
  if (!Shown(p, BackUpStudy(SessionFiles(s)))) return false;
  p.Color(kWhite, kLightBlue);
  return true;
}

bool KeepReplacedStudy(Platform& p, const EntrySession& s) {
  // Either file alone is enough to count as an existing study; a results file alone is not.
  if (!FileExists(s.TitleFileName) && !FileExists(s.DataFileName)) return true;
  return MakeBackupCopies(p, s);
}

}  // namespace felk
