/*
 * Makes uniquely named folders and ties one to an object's lifetime. The constructor records the
 * current directory, makes the folder and then enters it; the destructor goes back first and then
 * removes the folder or keeps it. The current directory belongs to the whole process, so nested
 * objects must end in reverse order of creation.
 */
#include "testing/scratch_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace felk {
namespace {

std::string RunningTestName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // gtest has no current test outside a running one, and the folder is then called felk-felk- plus
  // six characters.
  if (info == nullptr) return "felk";
  return std::string(info->test_suite_name()) + "." + info->name();
}

std::string SafeName(const std::string& name) {
  std::string safe;
  for (const char c : name) {
    // Parameterized tests have names such as Set/Suite.Case/0, whose slashes would split the path;
    // this one becomes Set_Suite.Case_0.
    const bool kept =
        std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    safe += kept ? c : '_';
  }
  return safe.substr(0, 100);
}

}  // namespace

std::filesystem::path MakeScratchFolder(const std::string& stem,
                                        const std::filesystem::path& parent) {
  const std::filesystem::path in =
      parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::absolute(parent);
  const std::string pattern = (in / ("felk-" + SafeName(stem) + "-XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch folder from " + pattern);
  }
  // mkdtemp makes it for its owner only; the tests that run a program as another user need
  // that user to reach the folders beneath it.
  const std::filesystem::path folder = buffer.data();
  std::filesystem::permissions(folder, std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec |
                                           std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
  return folder;
}

ScratchDir::ScratchDir(const std::string& name)
    : back_(std::filesystem::current_path()),
      path_(MakeScratchFolder(name.empty() ? RunningTestName() : name)) {
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  // The error_code overloads report failures here instead of throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::current_path(back_, ignored);
  if (::testing::Test::HasFailure()) {
    std::cerr << "scratch folder kept: " << path_.string() << "\n";
    return;
  }
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace felk
