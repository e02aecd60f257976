/*
 * Builds a file under a temporary name and gives it the target's name only once its bytes are
 * flushed and synced. Open checks the target and creates the temporary file, Stream fills the 64
 * KiB buffer in front of it, and Commit flushes, syncs, closes and then renames or links. The
 * buffer keeps the first write error for Commit to report; Discard removes what was never
 * committed.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <streambuf>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/files.h"

namespace felk {
namespace {

Status Failure(const std::string& target, int error) {
  return Status::Error("cannot write " + target + ": " + std::strerror(error));
}

}  // namespace

// Writes to the temporary file through a buffer of its own; the first failing write is kept
// and every later one skipped, so that Commit can say why.
class OutputFile::Buffer : public std::streambuf {
 public:
  explicit Buffer(int fd) : fd_(fd), data_(1 << 16) { setp(data_.data(), data_.data() + data_.size()); }
  ~Buffer() override { Close(); }
  int Error() const { return error_; }
  int Fd() const { return fd_; }
  bool Flush() {
    const char* from = pbase();
    std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    // from and size still describe the old bytes; emptying the buffer first means that bytes which
    // fail are dropped, not tried again.
    setp(data_.data(), data_.data() + data_.size());
    while (size > 0 && error_ == 0) {
      if (InjectFault(FaultOp::kWrite)) {
        error_ = errno;
        break;
      }
      const ssize_t n = ::write(fd_, from, size);
      if (n < 0) {
        // EINTR leaves error_ at 0, so the loop tries the same bytes again; other errors end it.
        if (errno != EINTR) error_ = errno;
        continue;
      }
      // A write may take fewer bytes than asked: 40000 of 65536 leaves 25536 for the next round.
      from += n;
      size -= static_cast<std::size_t>(n);
    }
    return error_ == 0;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 protected:
  int_type overflow(int_type c) override {
    if (!Flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Flush() ? 0 : -1; }

 private:
  int fd_;
  int error_ = 0;
  std::vector<char> data_;
};

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  // The stream points at the buffer without owning it, so it goes first; destroying the buffer
  // closes the descriptor.
  stream_.reset();
  buffer_.reset();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

Status OutputFile::Open(const std::string& target) {
  Discard();
  target_ = target;
  if (target.empty() || target.back() == '/') {
    return Status::Error("cannot write " + target + ": the name is a folder's, not a file's");
  }
  const std::string folder = DirectoryOf(target);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT) {
      return Status::Error("cannot write " + target + ": the folder " + folder + " does not exist");
    }
    return Failure(target, errno);
  }
  if (!S_ISDIR(st.st_mode)) return Failure(target, ENOTDIR);
  // A link at the target is replaced, never followed; a folder there cannot be.
  mode_t mode = 0;
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Failure(target, EISDIR);
    if (S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
  }
  int fd = -1;
  // A name already taken gives EEXIST and another is tried, up to 100 times; other errors end the
  // search at once.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp_ = TempFileNameFor(target);
    fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int error = errno;
    temp_.clear();
    return Failure(target, error);
  }
  // The umask may have trimmed the mode given to open, so the bits of a replaced regular file are
  // set outright.
  if (mode != 0) ::fchmod(fd, mode);
  buffer_ = std::make_unique<Buffer>(fd);
  stream_ = std::make_unique<std::ostream>(buffer_.get());
  return Status::Ok();
}

std::ostream& OutputFile::Stream() { return *stream_; }

Status OutputFile::Commit(ExistingOutput existing) {
  if (!buffer_) return Status::Error("cannot write " + target_ + ": it was not begun");
  int error = buffer_->Flush() ? 0 : buffer_->Error();
  // Syncing before the rename keeps the target's name from standing for bytes not yet on the disk
  // after a crash.
  if (error == 0 && (InjectFault(FaultOp::kFsync) || ::fsync(buffer_->Fd()) != 0)) error = errno;
  stream_.reset();
  buffer_.reset();
  if (error == 0) {
    if (existing == ExistingOutput::kKeep) {
      // A hard link puts the file in place only where nothing has the name yet; a file system
      // without hard links gets a rename after a look.
      if (::link(temp_.c_str(), target_.c_str()) != 0) {
        error = errno;
        struct stat st;
        // These errors mean that hard links are not to be had here; EEXIST is not among them, so a
        // taken name is left alone and reported.
        if ((error == EPERM || error == EOPNOTSUPP || error == ENOSYS) &&
            ::lstat(target_.c_str(), &st) != 0) {
          error = InjectFault(FaultOp::kRename) || ::rename(temp_.c_str(), target_.c_str()) != 0
                      ? errno : 0;
        }
      }
    } else if (InjectFault(FaultOp::kRename) || ::rename(temp_.c_str(), target_.c_str()) != 0) {
      error = errno;
    }
  }
  // A successful link leaves the file with two names, so the temporary one goes; a successful
  // replacing rename has already used it up.
  if (error != 0 || existing == ExistingOutput::kKeep) ::unlink(temp_.c_str());
  temp_.clear();
  if (error != 0) return Failure(target_, error);
  SyncDirectoryOf(target_);
  return Status::Ok();
}

Status WriteOutputFile(const std::string& target, std::string_view contents,
                       ExistingOutput existing) {
  OutputFile file;
  if (Status s = file.Open(target); !s) return s;
  file.Stream().write(contents.data(), static_cast<std::streamsize>(contents.size()));
  return file.Commit(existing);
}

}  // namespace felk
