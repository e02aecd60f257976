// A whole new version of a file, written beside it under a temporary name and put in its place
// by one rename, so that the file is at every moment either the old one or the new one.
#pragma once

#include <string>

#include "platform/status.h"

namespace felk {

class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile();  // a version never installed (nor handed on) is removed
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Starts the new version of `target` (matched ignoring case) as a copy of the file (when
  // `copy` and it exists) or empty. A target that is not a plain file is refused: it could not
  // be replaced at the end.
  Status Begin(const std::string& target, bool copy);
  // Starts it with `contents`, synced to the disk.
  Status BeginWith(const std::string& target, const std::string& contents);
  // Starts it as Begin does, but with its bytes held in memory under the temporary name (see
  // HeldInMemory), for a version built of many record writes: the temporary file is created
  // empty now and filled in one write at Sync.
  Status BeginInMemory(const std::string& target, bool copy);

  const std::string& Path() const { return path_; }      // the temporary file
  const std::string& Target() const { return target_; }  // the file it replaces
  bool Started() const { return !path_.empty(); }

  // Syncs the temporary file (opened for record access elsewhere) to the disk; one held in
  // memory is written out whole first.
  Status Sync();
  // Puts the new version in place of the target.
  Status Install();
  // Someone else (a journal) now answers for the temporary file (one synced to the disk).
  void Release();
  void Discard();

 private:
  std::string target_;
  std::string path_;
  bool in_memory_ = false;  // the bytes of path_ are held in memory, not yet on the disk
};

}  // namespace felk
