/*
 * Sorts the errno of a failed system call into a Status kind, starting from IoError so that
 * unlisted numbers stay I/O errors.
 */
#include "platform/status.h"

#include <cerrno>

namespace felk {

Status Status::FromErrno(int error_number, std::string text, std::string file) {
  StatusKind kind = StatusKind::IoError;
  if (error_number == ENOENT) kind = StatusKind::NotFound;
  if (error_number == ENOSPC || error_number == EDQUOT) kind = StatusKind::NoSpace;
  return Error(std::move(text), kind, std::move(file));
}

}  // namespace felk
