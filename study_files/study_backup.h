// The backups a study's files are copied to before felkin or felktool change them: BASE.tio,
// BASE.ino and BASE.ouo hold the title, data and results files as they were.
#pragma once

#include "platform/status.h"
#include "study_files/study_names.h"

namespace felk {

// Copies each of names.title, names.data and names.results that exists to its backup, byte for
// byte. Stops at the first file that cannot be copied, with a message naming it.
Status BackUpStudy(const StudyFileNames& names);

// A study replaced by new data loses its results file, which belongs to the old data (its
// backup keeps it). Nothing to do when there is none; a removal that fails is an error naming
// the file.
Status RemoveReplacedResults(const StudyFileNames& names);

}  // namespace felk
