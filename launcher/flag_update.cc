/*
 * Saves the flag only if the file cannot be read or reads as another value; a missing file is
 * therefore written even for flag 0.
 */
#include "launcher/flag_update.h"

#include <string>

#include "platform/files.h"
#include "study_files/study_names.h"

namespace felk {

Status UpdateSimplifiedFlag(int flag) {
  std::string text;
  if (ReadWholeFile(kFlagFileName, text) && ReadSimplifiedFlag() == flag) return Status::Ok();
  return WriteSimplifiedFlag(flag);
}

}  // namespace felk
