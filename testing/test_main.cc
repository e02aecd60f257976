// The main of every test program: the tests run inside a fresh scratch folder, removed
// afterwards unless a test failed, so that a test program started from anywhere (the checkout
// included) leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "testing/scratch_dir.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::filesystem::path back = std::filesystem::current_path();
  const std::filesystem::path work =
      felk::MakeScratchFolder(std::filesystem::path(argv[0]).filename().string());
  std::filesystem::current_path(work);
  const int status = RUN_ALL_TESTS();
  std::filesystem::current_path(back);
  if (status == 0) {
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
  } else {
    std::cerr << "scratch folder kept: " << work.string() << "\n";
  }
  return status;
}
