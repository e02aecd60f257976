// A folder of our own under the system's temporary folder, entered while the object lives and
// removed with everything in it afterwards, so that nothing the validation writes stays behind.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

namespace felk::validation {

class TemporaryFolder {
 public:
  TemporaryFolder() : back_(std::filesystem::current_path()) {
    static std::atomic<int> serial{0};
    path_ = std::filesystem::temp_directory_path() /
            ("felk_validation_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::current_path(back_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

 private:
  std::filesystem::path back_, path_;
};

}  // namespace felk::validation
