// The real felkbat executable in the script console, keys piped into its standard input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/compute_test_util.h"

namespace felk {
namespace {

TEST(BatchEndToEnd, PipedKeysComputeEverySubject) {
  // The environment has to name the directory of the built programs; without it the test fails
  // here, before a command is put together.
  const char* bin = std::getenv("FELK_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  ScratchDir dir("e2e");
  const testing::Curve iv = testing::Exponentials(testing::SampleTimes(), {{10, 1.5f}, {2, .2f}});
  testing::WriteStudy("PIPED", 0, {{100, 0, iv, {iv, iv}}});
  // The settings before the program name choose the script console, the screen log file and a
  // fixed clock. The doubled backslash leaves a \r for printf, which sends it as Enter.
  const std::string command = std::string("printf 'piped\\ry2\\ry3y' | FELK_CONSOLE=script "
                                          "FELK_SCREEN_LOG=screens.txt FELK_CLOCK='2026-12-22 "
                                          "10:30:00' ") +
                              bin + "/felkbat >out.txt 2>err.txt";
  // The exit status plays no part in the result; the screen log and the stored records decide.
  std::system(command.c_str());
  std::ifstream in("screens.txt");
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("* BATCH_COMPUTATION *"), std::string::npos);
  EXPECT_NE(log.str().find("Select A Weighing Factor"), std::string::npos);
  // G = 1, S = 2: fits 11, 12 and moments 13, 14.
  for (int n = 11; n <= 12; ++n) {
    const ResultsRecord r = testing::ReadResult("PIPED.out", n);
    // The piped keys choose model 2 and weight key 3, which is stored as code 2.
    EXPECT_EQ(r.ModelNo, 2);
    EXPECT_EQ(r.WeightCode, 2);
    EXPECT_TRUE(r.HasResult()) << n;
    EXPECT_EQ(testing::ReadResult("PIPED.out", n + 2).AlgorithmCode, kAlgorithmMoments);
  }
}

}  // namespace
}  // namespace felk
