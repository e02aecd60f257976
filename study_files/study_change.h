// A change of a study that lands whole or not at all, across its title, data and results
// files. The new files are written beside the old ones under temporary names; when all are
// on the disk, a journal naming them is written (the moment the change counts as made), the
// files are renamed into place in a fixed order (data, title, identifiers, then the results
// removed), and
// the journal is removed. A program stopped before the journal leaves the old study (its
// temporary files are removed at the next start); one stopped after it leaves a journal, and
// the next program to start finishes the renames. The backups BASE.tio, .ino, .ouo are made
// before, as they always were, and are not part of the change.
#pragma once

#include <string>
#include <vector>

#include "platform/staged_file.h"
#include "platform/status.h"
#include "study_files/study_names.h"
#include "study_files/title_file.h"

namespace felk {

class StudyChange {
 public:
  // `what` says in a few words what the change is ("append", "import --replace"), for the
  // line shown when another program has to finish it.
  StudyChange(const std::string& base, std::string what);

  // The new title file; refused as WriteTitle refuses a title the file cannot carry.
  Status StageTitle(const std::string& title_file, const StudyTitle& title);
  // The new data file, started as a copy of the current one (`copy`) or empty; open
  // DataPath() to change it. Messages about it name the data file.
  Status StageData(const std::string& data_file, bool copy);
  Status StageDataBytes(const std::string& data_file, const std::string& bytes);
  const std::string& DataPath() const { return data_.Path(); }
  // The subject identifiers kept beside the study (BASE.IDS), written with it.
  Status StageSubjectIds(const std::string& ids_file, const std::string& bytes);
  // The results file is removed with the change (its records belong to the old data).
  void RemoveResults(const std::string& results_file);

  // Makes the change. On failure before the journal is written the study stays as it was;
  // after it, the renames are tried again at once and, should that fail too, at the next
  // start of any program.
  Status Commit();

 private:
  std::string base_, what_;
  StagedFile data_, title_, ids_;
  std::string remove_;
};

// Finishes every change of a study in the current folder that a program began and could not
// finish, and removes the temporary files that programs which have ended left behind. Returns
// one line for each study whose change was finished (or could not be).
std::vector<std::string> FinishInterruptedChanges();

}  // namespace felk
