// The study's file names (asked once per run) and reading its title and data files, with a
// message naming the file when one cannot be read.
#pragma once

#include "data_entry/session.h"
#include "platform/platform.h"
#include "study_files/data_file.h"

namespace felk {

// The file-name box, unless the names are already known.
void ObtainFileNames(Platform& p, EntrySession& s);
// Names of a study from a safe base name; `new_study` spells them as a new study writes them.
void SetStudyNames(EntrySession& s, const std::string& base, bool new_study);
// Reads the title file into s.title. On failure the message is shown and the file name is
// forgotten, so that the next option asks for it again.
bool LoadStudyTitle(Platform& p, EntrySession& s);
// Opens the data file of the study; on failure shows the message.
bool OpenStudyData(Platform& p, const EntrySession& s, DataFile& file, bool create);
// Reads record n; on failure (damaged record) shows the message.
bool ReadStudyRecord(Platform& p, const DataFile& file, int record_no, CtRecord& record);
// Writes the title file (infusion times only for route 1); on failure shows the message.
bool SaveStudyTitle(Platform& p, EntrySession& s);

}  // namespace felk
