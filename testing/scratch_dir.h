// For tests: a fresh sub-directory of the working directory, entered for the object's lifetime,
// so that the study files of one test never meet another's.
#pragma once

#include <filesystem>
#include <string>

namespace felk {

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name) : back_(std::filesystem::current_path()) {
    path_ = back_ / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() { std::filesystem::current_path(back_); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path back_;
  std::filesystem::path path_;
};

}  // namespace felk
