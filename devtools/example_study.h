// The example studies as readable text, turned into study files by felkmkstudy.
//
// NAME.TIT.txt holds the title file's own text (lines starting with "#" are comments).
// NAME.data.txt holds one line per data record, "group subject: t c t c ...", where subject 0
// is the group's mean data; blank lines and lines starting with "#" are ignored.
#pragma once

#include <string>
#include <vector>

#include "platform/status.h"
#include "study_files/data_file.h"
#include "study_files/title_file.h"

namespace felk {

struct ExampleStudy {
  StudyTitle title;
  std::vector<CtRecord> records;  // records[n - 1] is data record n
};

// Parses both texts; every record of the title's design must be given exactly once.
// `name` is used in the messages.
Status ParseExampleStudy(const std::string& title_text, const std::string& data_text,
                         const std::string& name, ExampleStudy& study);
// Writes DIR/BASE.TIT and a fresh DIR/BASE.INP.
Status WriteExampleStudy(const std::string& dir, const std::string& base,
                         const ExampleStudy& study);

}  // namespace felk
