/*
 * Turns typed text into a study's file names and keeps a one-number flag in a file. StudyFilesFor
 * passes its argument through SafeBaseName again, which leaves an already cleaned name unchanged.
 * The flag functions share no state with the naming ones.
 */
#include "study_files/study_names.h"

#include <cmath>
#include <vector>

#include "platform/files.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

constexpr std::size_t kBaseNameLength = 8;

bool FileNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

}  // namespace

int ReadSimplifiedFlag() {
  std::string text;
  if (!ReadWholeFile(kFlagFileName, text)) return 0;
  // A comma ends the number too, so "1,0" reads as 1.
  const auto line_end = text.find_first_of(",\r\n");
  bool ok = false;
  const float value = ParseNumber(text.substr(0, line_end), &ok);
  // The range test must precede the cast: converting a float that int cannot hold is undefined.
  if (!ok || value != std::floor(value) || std::fabs(value) > 32767.0f) return 0;
  return static_cast<int>(value);
}

Status WriteSimplifiedFlag(int flag) {
  return ReplaceFileAtomically(kFlagFileName, flag == 1 ? "1\r\n" : "0\r\n");
}

std::string SafeBaseName(const std::string& typed) {
  // Cutting and trimming come before the replacement below, or "Aspirin " would become "Aspirin_".
  std::string base = typed.substr(0, kBaseNameLength);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) {
    if (!FileNameCharacter(c)) c = '_';
  }
  return base;
}

StudyFileNames StudyFilesFor(const std::string& base) {
  StudyFileNames names;
  names.base = SafeBaseName(base);
  std::vector<std::string> files = {names.base + ".TIT", names.base + ".INP", names.base + ".OUT",
                                    names.base + ".tio", names.base + ".ino", names.base + ".ouo"};
  ResolveEachNoCase(files);  // the backups are mostly missing: one look at the folder for all
  names.title = files[0];
  names.data = files[1];
  names.results = files[2];
  names.title_backup = files[3];
  names.data_backup = files[4];
  names.results_backup = files[5];
  return names;
}

}  // namespace felk
