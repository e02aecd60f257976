// A folder of its own under the system's temporary directory for a harness that must write
// study files: entered when the harness starts and removed when it ends, so that parallel
// harnesses never meet.
#pragma once

#include <filesystem>
#include <system_error>

#include "testing/scratch_dir.h"

namespace felk::fuzz {

class ScratchFolder {
 public:
  ScratchFolder() : path_(MakeScratchFolder("fuzz")) { std::filesystem::current_path(path_); }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::current_path(path_.parent_path(), ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Removes every file the last input left behind.
  void Clear() const {
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      std::filesystem::remove_all(entry.path());
    }
  }

 private:
  std::filesystem::path path_;
};

}  // namespace felk::fuzz
