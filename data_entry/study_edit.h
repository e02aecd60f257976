// The data-entry program's changes of a study, made whole or not at all: the new title and
// data file are written beside the old ones and put in place together when the operation ends
// (study_files/study_change.h). Input that ends, a full disk or a kill before that leaves the
// study as it was. Every failure is shown, naming the file.
#pragma once

#include "data_entry/session.h"
#include "platform/platform.h"
#include "study_files/data_file.h"
#include "study_files/study_change.h"

namespace felk {

// Opens in `file` the new version of the study's data file: a copy of the current one
// (`copy`), or an empty file for a new study. With `must_exist` a missing data file is
// refused, as opening it would be.
bool StageStudyData(Platform& p, const EntrySession& s, StudyChange& change, DataFile& file,
                    bool copy, bool must_exist);
// The new title file from s.title (infusion times only for route 1).
bool StageStudyTitle(Platform& p, EntrySession& s, StudyChange& change);
// Closes `file` and puts the new files in place.
bool CommitStudyChange(Platform& p, StudyChange& change, DataFile& file);

// A new study: its title and records go into a change that puts the study in place whole at
// Finish, beside the files of no other study or replacing the old one (its results file
// removed with it when `drops_results`). A link in place of a study file is refused.
class NewStudyFiles {
 public:
  NewStudyFiles(EntrySession& s, const std::string& what, bool drops_results);
  bool Replaces() const { return replaces_; }
  // Writes (or stages) the title and opens the data file in `file`.
  bool Start(Platform& p, DataFile& file);
  bool Finish(Platform& p, DataFile& file);

 private:
  EntrySession& s_;
  bool replaces_;
  StudyChange change_;
};

}  // namespace felk
