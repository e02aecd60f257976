/*
 * Finds files whatever the case of their names, replaces them through a synced temporary file and
 * a rename, and reads and writes fixed-length records by number. Functions that change or read a
 * file return a Status built from errno, so that text must be taken before a cleanup call can
 * change errno. A replacement runs in a fixed order: write a new file beside the target, sync it,
 * rename it over the target, sync the directory. RecordFile works either on a descriptor or on a
 * string in memory, and its methods test the string first. Writes, syncs and renames ask
 * InjectFault before the system call, so tests can make a chosen one fail.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <signal.h>
#include <cstdlib>
#include <strings.h>

#include "platform/fault_injection.h"
#include "platform/memory_files.h"

namespace felk {
namespace {

// Reads errno, so it must run straight after the failed call, before a close or unlink can
// overwrite the value.
std::string ErrnoText(const std::string& what, const std::string& name) {
  return what + " " + name + ": " + std::strerror(errno);
}

// The failed system call's error on `name`, told as ErrnoText tells it.
Status ErrnoStatus(const std::string& what, const std::string& name) {
  const int error_number = errno;
  return Status::FromErrno(error_number, ErrnoText(what, name), name);
}

std::string BaseOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A write may take fewer bytes than asked, so the loop advances by what was taken until nothing is
// left. InjectFault counts each attempt, including one repeated after EINTR; empty contents make
// no attempt and succeed.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    if (InjectFault(FaultOp::kWrite)) return false;
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads from `fd` to its end into `contents`, straight into the string: sized by the file's
// length first (one byte over, so that the read which finds the end needs no more room), and
// grown only for a file that grows meanwhile. False with errno set on a failure.
bool ReadAll(int fd, std::string& contents) {
  contents.clear();
  struct stat st;
  std::size_t room = 4096;  // a file that does not tell its length (a pipe)
  // For a file of 100 bytes the room is 101: the first read can take the 100, and the second asks
  // for 1 byte and gets 0, which ends the loop without growing the string.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) room = static_cast<std::size_t>(st.st_size) + 1;
  contents.resize(room);
  std::size_t size = 0;
  for (;;) {
    // A read asked for 0 bytes returns 0, which would look like the end of the file, so there must
    // be room before each read.
    if (size == contents.size()) contents.resize(size + std::max<std::size_t>(size / 2, 65536));
    const ssize_t n = ::read(fd, contents.data() + size, contents.size() - size);
    if (n < 0) {
      if (errno == EINTR) continue;
      contents.resize(size);
      return false;
    }
    if (n == 0) {
      contents.resize(size);
      return true;
    }
    size += static_cast<std::size_t>(n);
  }
}

bool SyncFd(int fd) {
  if (InjectFault(FaultOp::kFsync)) return false;
  return ::fsync(fd) == 0;
}

}  // namespace

// The result can be opened as it stands: "A.DAT" gives ".", "/A.DAT" gives "/", and "D/A.DAT"
// gives "D".
std::string DirectoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes a rename last through a power failure, since the new name is stored in the directory and
// not in the file. This sync is counted too: in a first replacement the file's sync is number 1
// and this is number 2, so a plan of fsync:2:EIO fires here and the replacement still reports
// success.
void SyncDirectoryOf(const std::string& path) {
  int dfd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    SyncFd(dfd);  // the rename has happened; a failing directory sync cannot undo it
    ::close(dfd);
  }
}

// An exact spelling wins, and the directory is scanned only when there is none. The result never
// includes `dir`, so a caller that passes one must join it itself; a folder written in `name`
// takes the place of `dir` and is kept as written. With no match the name comes back unchanged,
// which lets a caller create it or report it as typed.
std::string ResolveNoCase(const std::string& name, const std::string& dir) {
  // A name with a folder part is resolved inside that folder.
  std::string folder = dir;
  std::string base = name;
  std::string prefix;
  if (name.find('/') != std::string::npos) {
    folder = DirectoryOf(name);
    base = BaseOf(name);
    prefix = name.substr(0, name.size() - base.size());
  }
  struct stat st;
  std::string direct = (prefix.empty() && dir != ".") ? dir + "/" + base : prefix + base;
  if (::stat(direct.c_str(), &st) == 0) return name;
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return name;
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, base.c_str()) == 0) {
      // Prefer the smallest spelling so the choice does not depend on directory order.
      if (found.empty() || std::string(e->d_name) < found) found = e->d_name;
    }
  }
  ::closedir(d);
  if (found.empty()) return name;
  return prefix + found;
}

// Gives the names ResolveNoCase would give, but reads the current directory once for the whole
// list instead of once a name. Names with a folder part still go one by one.
void ResolveEachNoCase(std::vector<std::string>& names) {
  struct stat st;
  // Points into `names`, so that vector must not grow or shrink before the last loop has written
  // the results back.
  std::vector<std::string*> missing;
  for (std::string& name : names) {
    if (name.find('/') != std::string::npos) {
      name = ResolveNoCase(name);
    } else if (::stat(name.c_str(), &st) != 0) {
      missing.push_back(&name);
    }
  }
  if (missing.empty()) return;
  DIR* d = ::opendir(".");
  if (d == nullptr) return;
  std::vector<std::string> found(missing.size());
  while (dirent* e = ::readdir(d)) {
    for (std::size_t i = 0; i < missing.size(); ++i) {
      // The smallest spelling, as ResolveNoCase takes it.
      if (::strcasecmp(e->d_name, missing[i]->c_str()) == 0 &&
          (found[i].empty() || std::string(e->d_name) < found[i])) {
        found[i] = e->d_name;
      }
    }
  }
  ::closedir(d);
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (!found[i].empty()) *missing[i] = found[i];
  }
}

// Looks on the disk and not among the files held in memory. A directory or a device counts as not
// existing.
bool FileExists(const std::string& name) {
  struct stat st;
  return ::stat(ResolveNoCase(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Status ReadWholeFile(const std::string& name, std::string& contents) {
  contents.clear();
  std::string path = ResolveNoCase(name);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrnoStatus("cannot open", name);
  Status s = ReadAll(fd, contents) ? Status::Ok() : ErrnoStatus("cannot read", name);
  ::close(fd);
  return s;
}

// The temporary file sits in the target's own directory because a rename cannot cross file
// systems. The process id lets TempFileOwner tell later who made it, and the random number keeps
// two files of one process apart. ShownName and TempFileOwner parse this form, so the three must
// change together.
std::string TempFileNameFor(const std::string& target) {
  static std::random_device rd;
  const std::string dir = DirectoryOf(target);
  return (target.find('/') == std::string::npos ? std::string() : dir + "/") + ".felk-" +
         BaseOf(target) + "-" + std::to_string(::getpid()) + "-" +
         std::to_string(rd() % 1000000) + ".tmp";
}

// Turns a temporary name back into its target's for messages: "D/.felk-A.DAT-1234-567.tmp" becomes
// "D/A.DAT". A name of another form is returned as it is, and TempFileOwner relies on that to
// recognise one.
std::string ShownName(const std::string& path) {
  const std::string base = BaseOf(path);
  const std::string prefix = ".felk-", suffix = ".tmp";
  if (base.size() <= prefix.size() + suffix.size() || base.rfind(prefix, 0) != 0 ||
      base.compare(base.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return path;
  }
  std::string inner = base.substr(prefix.size(), base.size() - prefix.size() - suffix.size());
  // The numbers are taken off from the right, so dashes in the target's own name survive:
  // "A-1-1234-567" leaves "A-1". The test for a dash at 0 keeps at least one character of name.
  for (int dashes = 0; dashes < 2; ++dashes) {  // "-<pid>-<n>"
    const auto dash = inner.rfind('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 == inner.size() ||
        inner.find_first_not_of("0123456789", dash + 1) != std::string::npos) {
      return path;
    }
    inner.erase(dash);
  }
  return path.substr(0, path.size() - base.size()) + inner;
}

Status WriteNewFile(const std::string& path, const std::string& contents,
                    const std::string& shown, mode_t mode) {
  // O_EXCL refuses a path that already exists, so the unlinks below can remove only a file made by
  // this call.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return ErrnoStatus("cannot write", shown);
  // The mode given to open is cut by the umask, but fchmod's is not, so the old permissions are
  // restored exactly. The mask drops the file-type bits that ModeOfExisting passes along.
  if (mode != 0) ::fchmod(fd, mode & 07777);
  if (!WriteAll(fd, contents.data(), contents.size()) || !SyncFd(fd)) {
    // The status is built before close and unlink, which could change errno.
    Status s = ErrnoStatus("cannot write", shown);
    ::close(fd);
    ::unlink(path.c_str());
    return s;
  }
  // Some file systems report a failed write only at close, so its result counts as part of the
  // write.
  if (::close(fd) != 0) {
    Status s = ErrnoStatus("cannot write", shown);
    ::unlink(path.c_str());
    return s;
  }
  return Status::Ok();
}

// Reserves a name without syncing it; like WriteNewFile it fails if the path exists.
Status CreateEmptyFile(const std::string& path, const std::string& shown, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return ErrnoStatus("cannot write", shown);
  if (mode != 0) ::fchmod(fd, mode & 07777);
  if (::close(fd) != 0) {
    Status s = ErrnoStatus("cannot write", shown);
    ::unlink(path.c_str());
    return s;
  }
  return Status::Ok();
}

// Writes in place, so the old contents are gone once the open succeeds and a later failure does
// not bring them back; ReplaceFileAtomically keeps them. The file must already exist, and
// O_NOFOLLOW refuses a symbolic link as the last part of the path.
Status OverwriteFile(const std::string& path, const std::string& contents,
                     const std::string& shown) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return ErrnoStatus("cannot write", shown);
  if (!WriteAll(fd, contents.data(), contents.size()) || !SyncFd(fd)) {
    Status s = ErrnoStatus("cannot write", shown);
    ::close(fd);
    return s;
  }
  if (::close(fd) != 0) return ErrnoStatus("cannot write", shown);
  return Status::Ok();
}

// Syncing acts on the file and not on the descriptor, so this also covers data written earlier
// through a descriptor since closed.
Status SyncFile(const std::string& path, const std::string& shown) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return ErrnoStatus("cannot write", shown);
  Status s = SyncFd(fd) ? Status::Ok() : ErrnoStatus("cannot write", shown);
  ::close(fd);
  return s;
}

// The contents of `from` must be synced before this call, or a crash could leave the new name on
// incomplete data. On failure `from` stays where it is, for the caller to remove.
Status RenameInto(const std::string& from, const std::string& to, const std::string& shown) {
  if (InjectFault(FaultOp::kRename) || ::rename(from.c_str(), to.c_str()) != 0) {
    return ErrnoStatus("cannot replace", shown);
  }
  SyncDirectoryOf(to);
  return Status::Ok();
}

// 0 stands for "no such file", which WriteNewFile takes as leaving the mode that open gave.
mode_t ModeOfExisting(const std::string& path) {
  struct stat old;
  return ::stat(path.c_str(), &old) == 0 ? old.st_mode : 0;
}

Status ReplaceFileAtomically(const std::string& name, const std::string& contents) {
  const std::string target = ResolveNoCase(name);
  const std::string temp = TempFileNameFor(target);
  // Keep the permissions of the file being replaced.
  if (Status s = WriteNewFile(temp, contents, name, ModeOfExisting(target)); !s) return s;
  Status s = RenameInto(temp, target, name);
  // WriteNewFile removes its own file when it fails, so a failed rename is the one case left to
  // clean up here.
  if (!s) ::unlink(temp.c_str());
  return s;
}

// The source is read to its end before the target is touched, so a failed read leaves the target
// as it was.
Status CopyFileAtomically(const std::string& from, const std::string& to) {
  std::string contents;
  Status s = ReadWholeFile(from, contents);
  if (!s) return s;
  return ReplaceFileAtomically(to, contents);
}

Status RemoveFile(const std::string& name) {
  if (::unlink(name.c_str()) != 0) return ErrnoStatus("cannot remove", name);
  return Status::Ok();
}

// For ".felk-A.DAT-1234-567.tmp" the last two dashes enclose "1234", and strtol stops at the
// second of them. Expects a bare file name; 0 means the name is not of the temporary form.
pid_t TempFileOwner(const std::string& name) {
  if (ShownName(name) == name) return 0;
  const std::string inner = name.substr(0, name.size() - 4);  // without ".tmp"
  const auto last = inner.rfind('-');
  const auto before = inner.rfind('-', last - 1);
  return static_cast<pid_t>(std::strtol(inner.c_str() + before + 1, nullptr, 10));
}

// Signal 0 delivers nothing and only tests whether the process exists. ESRCH is the one answer
// that proves it gone.
bool TempFileOwnerRunning(const std::string& name) {
  const pid_t owner = TempFileOwner(name);
  // This program, or a live one (or one this user may not signal), may still be writing it.
  return owner > 0 && (owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH);
}

// Works in the current directory alone. `keep` is compared letter for letter with the names found
// there.
int RemoveStaleTempFiles(const std::vector<std::string>& keep) {
  int removed = 0;
  for (const std::string& name : ListFiles(".felk-*.tmp")) {
    if (TempFileOwner(name) <= 0 || TempFileOwnerRunning(name)) continue;
    if (std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
    if (::unlink(name.c_str()) == 0) ++removed;
  }
  return removed;
}

std::vector<std::string> ListFiles(const std::string& pattern) {
  std::vector<std::string> names;
  DIR* d = ::opendir(".");
  if (d == nullptr) return names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    // FNM_PERIOD makes a leading dot match only a dot written in the pattern, so "*" leaves out
    // the temporary files while ".felk-*.tmp" finds them.
    if (::fnmatch(pattern.c_str(), n.c_str(), FNM_CASEFOLD | FNM_PERIOD) != 0) continue;
    struct stat st;
    if (::stat(n.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// ---- RecordFile ---------------------------------------------------------------------------

RecordFile::~RecordFile() { Close(); }

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(other.fd_),
      image_(std::move(other.image_)),
      image_writable_(other.image_writable_),
      record_length_(other.record_length_),
      name_(std::move(other.name_)) {
  // Without this both objects would close the same descriptor, and the second close could hit a
  // file opened since under that number.
  other.fd_ = -1;
}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    image_ = std::move(other.image_);
    image_writable_ = other.image_writable_;
    record_length_ = other.record_length_;
    name_ = std::move(other.name_);
    other.fd_ = -1;
  }
  return *this;
}

// Shares the held string instead of copying it, so records written here are seen by whoever else
// holds it. False means that the name is not held and the caller should go to the disk.
bool RecordFile::OpenHeld(const std::string& name, int record_length, bool writable) {
  std::shared_ptr<std::string> held = HeldInMemory(name);
  if (held == nullptr) return false;
  image_ = std::move(held);
  image_writable_ = writable;
  record_length_ = record_length;
  name_ = ShownName(name);
  return true;
}

Status RecordFile::Open(const std::string& name, int record_length, bool create) {
  Close();
  if (record_length <= 0) {
    return Status::Error("bad record length for " + name, StatusKind::InvalidInput, name);
  }
  // A file held in memory takes precedence over one of that name on the disk, even when `create`
  // is set.
  if (OpenHeld(name, record_length, /*writable=*/true)) return Status::Ok();
  std::string path = ResolveNoCase(name);
  int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
  fd_ = ::open(path.c_str(), flags, 0644);
  if (fd_ < 0) return ErrnoStatus("cannot open", name);
  record_length_ = record_length;
  name_ = ShownName(path);
  return Status::Ok();
}

Status RecordFile::OpenReadOnly(const std::string& name, int record_length) {
  Close();
  if (record_length <= 0) {
    return Status::Error("bad record length for " + name, StatusKind::InvalidInput, name);
  }
  if (OpenHeld(name, record_length, /*writable=*/false)) return Status::Ok();
  std::string path = ResolveNoCase(name);
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return ErrnoStatus("cannot open", name);
  record_length_ = record_length;
  name_ = ShownName(path);
  return Status::Ok();
}

Status RecordFile::LoadReadOnly(const std::string& name, int record_length) {
  // A file held in memory opens without a descriptor, so fd_ below 0 after success means there is
  // nothing to load.
  if (Status opened = OpenReadOnly(name, record_length); !opened || fd_ < 0) return opened;
  auto image = std::make_shared<std::string>();
  const bool read = ReadAll(fd_, *image);
  Status s = read ? Status::Ok() : ErrnoStatus("cannot read", name_);
  ::close(fd_);
  fd_ = -1;
  if (s) {
    image_ = std::move(image);
    image_writable_ = false;
  }
  return s;
}

void RecordFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  image_.reset();
}

// `buffer` must have room for a whole record. With records of 128 bytes, record 3 starts at 256;
// in a file of 300 bytes, 44 bytes are read and the other 84 stay zero, with success reported.
// CutShort tells such a record from a whole one.
Status RecordFile::Read(int record_no, std::uint8_t* buffer) const {
  std::memset(buffer, 0, static_cast<std::size_t>(record_length_));
  if (!IsOpen()) {
    return Status::Error("file not open: " + name_, StatusKind::InvalidInput, name_);
  }
  if (record_no < 1) {
    return Status::Error("bad record number in " + name_, StatusKind::InvalidInput, name_);
  }
  off_t offset = static_cast<off_t>(record_no - 1) * record_length_;
  auto want = static_cast<std::size_t>(record_length_);
  if (image_ != nullptr) {
    const auto start = static_cast<std::size_t>(offset);
    if (start < image_->size()) {
      std::memcpy(buffer, image_->data() + start, std::min(want, image_->size() - start));
    }
    return Status::Ok();  // past the end: the rest stays zero
  }
  std::size_t done = 0;
  while (done < want) {
    ssize_t n = ::pread(fd_, buffer + done, want - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrnoStatus("cannot read", name_);
    }
    if (n == 0) break;  // past the end: the rest stays zero
    done += static_cast<std::size_t>(n);
  }
  return Status::Ok();
}

// A hint to the processor that changes no data. For a record past the end, `end` is below `start`
// and the loop does not run.
void RecordFile::Prefetch(int record_no) const {
  if (image_ == nullptr || record_no < 1) return;
  const auto start =
      static_cast<std::size_t>(record_no - 1) * static_cast<std::size_t>(record_length_);
  const std::size_t end =
      std::min(start + static_cast<std::size_t>(record_length_), image_->size());
  constexpr std::size_t kCacheLine = 64;
  for (std::size_t at = start; at < end; at += kCacheLine) __builtin_prefetch(image_->data() + at);
}

// True for a record that begins inside the file and ends beyond it: with 300 bytes and records of
// 128, record 3 (256 to 384) is cut short, while records 2 and 4 are not.
bool RecordFile::CutShort(int record_no) const {
  const long size = SizeInBytes();
  const long start = static_cast<long>(record_no - 1) * record_length_;
  return record_no >= 1 && size > start && size < start + record_length_;
}

Status RecordFile::Write(int record_no, const std::uint8_t* buffer) {
  if (!IsOpen()) {
    return Status::Error("file not open: " + name_, StatusKind::InvalidInput, name_);
  }
  if (record_no < 1) {
    return Status::Error("bad record number in " + name_, StatusKind::InvalidInput, name_);
  }
  off_t offset = static_cast<off_t>(record_no - 1) * record_length_;
  auto want = static_cast<std::size_t>(record_length_);
  if (image_ != nullptr) {
    if (!image_writable_) {
      errno = EBADF;  // as a write through a read-only descriptor
      return ErrnoStatus("cannot write", name_);
    }
    const auto start = static_cast<std::size_t>(offset);
    if (image_->size() < start + want) image_->resize(start + want);  // a gap reads as zeros
    std::memcpy(image_->data() + start, buffer, want);
    return Status::Ok();
  }
  for (;;) {
    if (InjectFault(FaultOp::kWrite)) return ErrnoStatus("cannot write", name_);
    ssize_t n = ::pwrite(fd_, buffer, want, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrnoStatus("cannot write", name_);
    // A short write sets no errno, so one is chosen here for the message; the loop repeats only
    // after EINTR, at the same offset.
    if (static_cast<std::size_t>(n) != want) {
      errno = ENOSPC;
      return ErrnoStatus("cannot write", name_);
    }
    return Status::Ok();
  }
}

Status RecordFile::Sync() {
  if (!IsOpen()) {
    return Status::Error("file not open: " + name_, StatusKind::InvalidInput, name_);
  }
  if (image_ != nullptr) return Status::Ok();  // it reaches the disk when it is written whole
  if (!SyncFd(fd_)) return ErrnoStatus("cannot write", name_);
  return Status::Ok();
}

long RecordFile::SizeInBytes() const {
  if (image_ != nullptr) return static_cast<long>(image_->size());
  if (fd_ < 0) return 0;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return 0;
  return static_cast<long>(st.st_size);
}

// Rounds up so that a record cut short counts: 300 bytes in records of 128 give (300 + 127) / 128
// = 3. A closed file gives 0.
long RecordFile::RecordCount() const {
  if (record_length_ <= 0) return 0;
  long size = SizeInBytes();
  return (size + record_length_ - 1) / record_length_;
}

}  // namespace felk
