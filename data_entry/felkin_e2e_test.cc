// The real executable driven through the script console: keys on standard input, the screen
// log, the printer file and the study files in a scratch directory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "data_entry/test_support.h"

namespace felk {
namespace {

using entry_test::HandDecode;
using entry_test::RecordKeys;
using entry_test::Repeat;

TEST(FelkinProgram, NewStudyAndPrinterListingThroughStandardInput) {
  ScratchDir dir;
  const char* bin = std::getenv("FELK_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  std::string keys = "1y\rTheo\r" + Repeat("\r", 10) + "\ry";  // the title
  keys += "2y\r1\r";                                           // infusion, one group
  keys += "1\r10\r0.5\r\ry";                                   // one subject, dose, time
  keys += RecordKeys({{"1", "8"}, {"2", "4"}}) + RecordKeys({{"", "9"}, {"", "3"}});
  keys += "7y\r";  // the printer listing, then the keys end at the menu
  std::ofstream("keys.txt", std::ios::binary) << keys;
  const std::string command =
      "FELK_CONSOLE=script FELK_SCREEN_LOG=screens.txt "
      "FELK_PRINTER=printer.txt FELK_CLOCK='2026-12-22 10:30:00' '" +
      std::string(bin) + "/felkin' < keys.txt 2> stderr.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);  // the keys end at the menu
  EXPECT_EQ(ReadFileBytes("stderr.txt"), "felk: input ended\n");

  EXPECT_NE(ReadFileBytes("Theo.tit").find("1,\" i.v. Infusion\",1\r\n1,10,.5\r\n"), std::string::npos);
  const std::string data = ReadFileBytes("Theo.inp");
  ASSERT_EQ(data.size(), 600u);
  EXPECT_EQ(HandDecode(data, 2).times, (std::vector<float>{1, 2}));
  EXPECT_EQ(HandDecode(data, 2).concs, (std::vector<float>{9, 3}));
  EXPECT_FLOAT_EQ(HandDecode(data, 2).infusion, 0.5f);

  const std::string screens = ReadFileBytes("screens.txt");
  EXPECT_EQ(screens.rfind("=== felkin 1 text\n", 0), 0u);
  EXPECT_NE(screens.find("INPUT  MENU :"), std::string::npos);
  EXPECT_NE(ReadFileBytes("printer.txt").find("Infusion Time= .5 "), std::string::npos);
}

}  // namespace
}  // namespace felk
