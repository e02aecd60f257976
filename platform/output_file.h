// Files the package writes for the user beside the study files: reports, plots, exports,
// summaries, the plot pictures and the printer file's first creation. Each is written whole
// under a random temporary name in the target's own folder (created exclusively, so never
// through a link someone left there), synced and renamed into place: a reader sees the old
// file or the new one, and a write that fails leaves the old file exactly as it was.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace felk {

enum class ExistingOutput { kReplace, kKeep };

class OutputFile {
 public:
  OutputFile();
  ~OutputFile();  // a file never committed is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts the new version of `target`. Refused, with the reason, when the target's folder is
  // missing or the target is a folder.
  Status Open(const std::string& target);
  // Where the contents go; a failed write shows at Commit.
  std::ostream& Stream();
  // Syncs the file and renames it over the target (kReplace) or puts it there only when no
  // file has that name yet (kKeep: an existing file stays, and the status says it exists).
  Status Commit(ExistingOutput existing = ExistingOutput::kReplace);
  void Discard();

 private:
  class Buffer;
  std::string target_, temp_;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
};

// The whole file at once.
Status WriteOutputFile(const std::string& target, std::string_view contents,
                       ExistingOutput existing = ExistingOutput::kReplace);

}  // namespace felk
