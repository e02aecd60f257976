// Files held in this program's memory under a temporary name: a new version of a file that is
// built record by record and replaced in one step (see StagedFile) lives here until it is
// complete, so that its records cost no system call. No other program may look at a temporary
// file before its rename, so nothing but this program ever needs it on the disk earlier.
// RecordFile opens such a file by its name as it opens one on the disk.
#pragma once

#include <memory>
#include <string>

namespace felk {

// Holds `contents` as the file `path` (replacing what was held under that name).
void HoldInMemory(const std::string& path, std::string contents);
// The bytes held as `path`; null when nothing is. Whoever holds the pointer may change them.
std::shared_ptr<std::string> HeldInMemory(const std::string& path);
// Forgets `path`; a RecordFile still open on it keeps its bytes until it is closed.
void ReleaseFromMemory(const std::string& path);

}  // namespace felk
