// The real felkauto executable in the script console, keys piped into its standard input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/compute_test_util.h"
#include "testing/file_bytes.h"

namespace felk {
namespace {

// The study is written as PIPED while the keys spell it in small letters.
TEST(AutoEndToEnd, PipedKeysComputeTheStudy) {
  const char* bin = std::getenv("FELK_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  ScratchDir dir("e2e");
  testing::WriteStudy(
      "PIPED", 0,
      {{100, 0, testing::Exponentials(testing::SampleTimes(), {{10, 1.5f}, {2, .2f}}), {}}});
  // The settings stand after the pipe so that they reach felkauto and not printf. The doubled
  // backslash leaves an escape for printf to turn into the Enter that ends the name; y then
  // confirms it.
  const std::string command = std::string(
                                  "printf 'piped\\ry' | FELK_CONSOLE=script "
                                  "FELK_SCREEN_LOG=screens.txt FELK_CLOCK='2026-12-22 "
                                  "10:30:00' ") +
                              bin + "/felkauto >out.txt 2>err.txt";
  std::system(command.c_str());
  const std::string log = ReadFileBytes("screens.txt");
  EXPECT_NE(log.find("=== felkauto 1 text"), std::string::npos);
  EXPECT_NE(log.find("* AUTO_COMPUTATION *"), std::string::npos);
  EXPECT_NE(log.find("File Name  :"), std::string::npos);
  // One group on route 0 takes nine fits, three models at three weights, so its moments follow in
  // record 10.
  for (int n = 1; n <= 9; ++n) {
    const ResultsRecord r = testing::ReadResult("PIPED.out", n);
    EXPECT_EQ(r.RecordNo, n);
    EXPECT_TRUE(r.HasResult()) << n;
  }
  EXPECT_EQ(testing::ReadResult("PIPED.out", 10).AlgorithmCode, kAlgorithmMoments);
}

}  // namespace
}  // namespace felk
