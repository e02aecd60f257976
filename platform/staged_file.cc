#include "platform/staged_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/memory_files.h"

namespace felk {
namespace {

// A target must be a plain file or missing; a folder (or anything else) in its place cannot be
// replaced by a rename, and finding out only at the end would lose what was typed meanwhile.
// A file the user may not write stays as it is, as it would if it were written in place.
Status CheckReplaceable(const std::string& target) {
  struct stat st;
  if (::lstat(target.c_str(), &st) != 0) return Status::Ok();
  if (S_ISLNK(st.st_mode)) return Status::Error("cannot write " + target + ": it is a link");
  if (!S_ISREG(st.st_mode))
    return Status::Error("cannot write " + target + ": " + std::strerror(EISDIR));
  if (::access(target.c_str(), W_OK) != 0) {
    return Status::Error("cannot open " + target + ": " + std::strerror(errno));
  }
  return Status::Ok();
}

}  // namespace

StagedFile::~StagedFile() { Discard(); }

void StagedFile::Discard() {
  if (in_memory_) ReleaseFromMemory(path_);
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
  in_memory_ = false;
}

void StagedFile::Release() {
  if (in_memory_) ReleaseFromMemory(path_);
  in_memory_ = false;
  path_.clear();
}

Status StagedFile::BeginWith(const std::string& target, const std::string& contents) {
  Discard();
  target_ = ResolveNoCase(target);
  if (Status s = CheckReplaceable(target_); !s) return s;
  const std::string path = TempFileNameFor(target_);
  if (Status s = WriteNewFile(path, contents, target, ModeOfExisting(target_)); !s) return s;
  path_ = path;
  return Status::Ok();
}

Status StagedFile::Begin(const std::string& target, bool copy) {
  std::string contents;
  if (copy && FileExists(target)) {
    if (Status s = ReadWholeFile(target, contents); !s) return s;
  }
  return BeginWith(target, contents);
}

Status StagedFile::BeginInMemory(const std::string& target, bool copy) {
  Discard();
  target_ = ResolveNoCase(target);
  if (Status s = CheckReplaceable(target_); !s) return s;
  std::string contents;
  if (copy && FileExists(target)) {
    if (Status s = ReadWholeFile(target, contents); !s) return s;
  }
  // The temporary file is made at once, empty: a folder that cannot take it is told before
  // any work is done, and its name is this program's until the rename.
  const std::string path = TempFileNameFor(target_);
  if (Status s = CreateEmptyFile(path, target, ModeOfExisting(target_)); !s) return s;
  path_ = path;
  in_memory_ = true;
  HoldInMemory(path_, std::move(contents));
  return Status::Ok();
}

Status StagedFile::Sync() {
  if (!in_memory_) return SyncFile(path_, target_);
  const std::shared_ptr<std::string> held = HeldInMemory(path_);
  ReleaseFromMemory(path_);  // from here on the version is the file on the disk
  in_memory_ = false;
  static const std::string kNothing;
  return OverwriteFile(path_, held != nullptr ? *held : kNothing, target_);  // no copy
}

Status StagedFile::Install() {
  if (path_.empty()) return Status::Error("nothing to write for " + target_);
  Status s = RenameInto(path_, target_, target_);
  if (s) path_.clear();
  return s;
}

}  // namespace felk
