// What the data-entry program holds while it runs: the study in memory, its file names and
// the current C-T record, whose times and concentrations carry over from record to record.
#pragma once

#include <string>

#include "study_files/data_file.h"
#include "study_files/title_file.h"

namespace felk {

struct EntrySession {
  StudyTitle title = BlankStudyTitle();
  bool FileNameKnown = false;
  std::string base;           // safe base name of the study's files
  std::string TitleFileName;  // BASE.TIT
  std::string DataFileName;   // BASE.INP
  CtRecord current;           // the record last read or entered
  int SimplifiedFlag = 0;
};

}  // namespace felk
