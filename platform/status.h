// A small result type: ok, or the message the user is shown, with the kind of failure and the
// file it concerns. No exceptions cross a library boundary; callers print `message` exactly as
// it stands and branch on `kind` (IsNotFound(), IsCorrupt(), ...), never on the words.
#pragma once

#include <string>
#include <utility>

namespace felk {

enum class StatusKind {
  Ok,
  NotFound,      // a file or record that is not there
  Corrupt,       // a file or record whose bytes do not decode
  IoError,       // the system refused a read or write
  InvalidInput,  // a request, a value or a record number that cannot be taken
  NoSpace,       // the disk (or the user's quota) is full
};

struct Status {
  bool ok = true;
  std::string message;
  StatusKind kind = StatusKind::Ok;
  std::string path;  // the file the failure concerns; empty when it concerns none

  static Status Ok() { return {}; }
  static Status Error(std::string text, StatusKind kind = StatusKind::InvalidInput,
                      std::string file = {}) {
    return {false, std::move(text), kind, std::move(file)};
  }
  static Status NotFound(std::string text, std::string file) {
    return Error(std::move(text), StatusKind::NotFound, std::move(file));
  }
  static Status Corrupt(std::string text, std::string file) {
    return Error(std::move(text), StatusKind::Corrupt, std::move(file));
  }
  static Status IoError(std::string text, std::string file) {
    return Error(std::move(text), StatusKind::IoError, std::move(file));
  }
  // A failed system call on `file`: ENOENT is not found, ENOSPC and EDQUOT no space, the rest
  // an I/O error.
  static Status FromErrno(int error_number, std::string text, std::string file);

  explicit operator bool() const { return ok; }
  bool IsNotFound() const { return kind == StatusKind::NotFound; }
  bool IsCorrupt() const { return kind == StatusKind::Corrupt; }
  bool IsIoError() const { return kind == StatusKind::IoError; }
  bool IsInvalidInput() const { return kind == StatusKind::InvalidInput; }
  bool IsNoSpace() const { return kind == StatusKind::NoSpace; }
};

}  // namespace felk
