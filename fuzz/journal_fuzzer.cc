// The journal of an unfinished study change from any bytes, followed by a program's start:
// beside it lie the study S, temporary files standing for its files, and links to a file
// outside the study. Whatever the journal says, nothing but the study's own files and the
// temporary files may be renamed or removed, and nothing is written through a link.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/scratch_folder.h"
#include "study_files/study_change.h"

namespace {

using felk::fuzz::WriteFile;

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static felk::fuzz::ScratchFolder folder;
  folder.Clear();
  std::filesystem::create_directory("keep");
  WriteFile("keep/x", "kept");
  WriteFile("S.TIT", "title");
  WriteFile("S.INP", "data");
  WriteFile("S.OUT", "results");
  WriteFile("T.INP", "another study");
  WriteFile(".felk-S.INP-1-7.tmp", "new data");
  WriteFile(".felk-S.TIT-1-8.tmp", "new title");
  ::symlink("keep/x", ".felk-S.OUT-1-9.tmp");
  ::symlink("keep/x", "S.IDS");
  WriteFile(".felk-S.journal", std::string(reinterpret_cast<const char*>(data), size));

  felk::FinishInterruptedChanges();

  if (ReadFile("keep/x") != "kept" || ReadFile("T.INP") != "another study") std::abort();
  static const std::set<std::string> allowed = {
      "keep", "S.TIT", "S.INP", "S.OUT", "S.IDS", "T.INP", ".felk-S.journal",
      ".felk-S.INP-1-7.tmp", ".felk-S.TIT-1-8.tmp", ".felk-S.OUT-1-9.tmp"};
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (!allowed.count(entry.path().filename().string())) std::abort();
  }
  return 0;
}
