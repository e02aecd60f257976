// The backups a study's files are copied to before felkin or felktool change them: BASE.tio,
// BASE.ino and BASE.ouo hold the title, data and results files as they were. They are made
// before the change itself (study_files/study_change.h) begins and are not part of it.
#pragma once

#include "platform/status.h"
#include "study_files/study_names.h"

namespace felk {

// Copies each of names.title, names.data and names.results that exists to its backup, byte for
// byte. Stops at the first file that cannot be copied, with a message naming it.
Status BackUpStudy(const StudyFileNames& names);

}  // namespace felk
