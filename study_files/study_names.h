// The flag file "SIMPLE" and the names of a study's files.
#pragma once

#include <string>

#include "platform/status.h"

namespace felk {

constexpr const char* kFlagFileName = "SIMPLE";
constexpr const char* kSimpleBaseName = "SIMPLE";

// Reads the flag as one number; a missing or unreadable file reads as 0.
int ReadSimplifiedFlag();
// Writes "1\r\n" or "0\r\n" atomically.
Status WriteSimplifiedFlag(int flag);

// A typed base name (or title item 1): cut to eight characters, trailing blanks removed,
// every character other than letters, digits, "_" and "-" becomes "_", so that no typed text
// can reach outside the current directory. Empty when nothing is left.
std::string SafeBaseName(const std::string& typed);

struct StudyFileNames {
  std::string base;
  std::string title, data, results;                       // BASE.TIT, BASE.INP, BASE.OUT
  std::string title_backup, data_backup, results_backup;  // BASE.tio, BASE.ino, BASE.ouo
};
// Names for a safe base name; each existing file is matched ignoring case.
StudyFileNames StudyFilesFor(const std::string& base);

}  // namespace felk
