/*
 * Each step returns false once its failure has been shown, so steps can be chained with && and
 * stop at the first failure. Title and data are staged in a StudyChange, records are then written
 * through the DataFile opened at the staged path, and the commit comes last, after that file is
 * closed.
 */
#include "data_entry/study_edit.h"

#include "data_entry/design_form.h"
#include "data_entry/screen_parts.h"
#include "data_entry/study_access.h"
#include "platform/files.h"
#include "study_files/study_names.h"

namespace felk {
namespace {

bool Shown(Platform& p, const Status& status) {
  if (!status) ShowFailure(p, status.message);
  return status.ok;
}

}  // namespace

bool StageStudyData(Platform& p, const EntrySession& s, StudyChange& change, DataFile& file,
                    bool copy, bool must_exist) {
  if (must_exist) {
    DataFile current;
    // Opened only as a check; OpenStudyData shows its own message, so Shown is not needed here.
    if (!OpenStudyData(p, s, current, false)) return false;
  }
  Status status = change.StageData(s.DataFileName, copy);
  if (status) status = file.Open(change.DataPath(), false);
  return Shown(p, status);
}

bool StageStudyTitle(Platform& p, EntrySession& s, StudyChange& change) {
  ClearInfusionTimesOffRoute(s.title);
  return Shown(p, change.StageTitle(s.TitleFileName, s.title));
}

bool CommitStudyChange(Platform& p, StudyChange& change, DataFile& file) {
  file.Close();
  return Shown(p, change.Commit());
}

NewStudyFiles::NewStudyFiles(EntrySession& s, const std::string& what, bool drops_results)
    : s_(s),
      replaces_(FileExists(s.TitleFileName) || FileExists(s.DataFileName)),
      change_(s.base, what) {
  if (replaces_ && drops_results) change_.RemoveResults(StudyFilesFor(s.base).results);
}

bool NewStudyFiles::Start(Platform& p, DataFile& file) {
  // The title goes first: if it cannot be staged, no data file is staged or opened.
  return StageStudyTitle(p, s_, change_) && StageStudyData(p, s_, change_, file, false, false);
}

bool NewStudyFiles::Finish(Platform& p, DataFile& file) {
  return CommitStudyChange(p, change_, file);
}

}  // namespace felk
