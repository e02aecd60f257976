// For tests: a fresh folder under the system's temporary directory, made with mkdtemp and
// entered for the object's lifetime, so that the study files of one test never meet another's
// and nothing lands in the checkout. The folder is removed at the end unless the test failed;
// then its path is printed so that the files can be looked at.
#pragma once

#include <filesystem>
#include <string>

namespace felk {

// A new empty folder "felk-<stem>-XXXXXX" (mkdtemp) in `parent`, by default the system's
// temporary directory; throws std::runtime_error when it cannot be made.
std::filesystem::path MakeScratchFolder(const std::string& stem,
                                        const std::filesystem::path& parent = {});

class ScratchDir {
 public:
  // `name` (letters, digits, '.', '_' and '-'; others become '_') starts the folder's name;
  // empty takes the running test's name.
  explicit ScratchDir(const std::string& name = "");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path back_;
  std::filesystem::path path_;
};

}  // namespace felk
