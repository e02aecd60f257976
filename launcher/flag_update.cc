#include "launcher/flag_update.h"

#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "study_files/study_names.h"

namespace felk {

Status UpdateSimplifiedFlag(int flag) {
  std::string text;
  if (ReadWholeFile(kFlagFileName, text) && ReadSimplifiedFlag() == flag) return Status::Ok();
  Status written = WriteSimplifiedFlag(flag);
  // Every program reads a missing flag file as 0: a folder that cannot be written loses
  // nothing when it stays missing.
  if (!written && flag == 0 && ::access(ResolveNoCase(kFlagFileName).c_str(), F_OK) != 0) {
    return Status::Ok();
  }
  return written;
}

}  // namespace felk
