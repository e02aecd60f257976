// The real felkout executable driven through the script console, as a person's keys would drive
// it: standard input, FELK_SCREEN_LOG, FELK_PRINTER and FELK_CLOCK.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "testing/computed_study_fixture.h"
#include "testing/file_bytes.h"

namespace felk {
namespace {

using testing::AbsorptionCurve;
using testing::FitResult;
using testing::MakeTitle;

// Runs felkout in the current directory with `keys` on standard input.
void RunFelkout(const std::string& keys, const std::string& printer) {
  const char* bin = std::getenv("FELK_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  std::ofstream("keys.txt", std::ios::binary) << keys;
  const std::string command = "FELK_CONSOLE=script FELK_SCREEN_LOG=screens.txt FELK_PRINTER='" +
                              printer + "' FELK_CLOCK='2026-12-22 10:30:00' '" +
                              std::string(bin) + "/felkout' < keys.txt 2> stderr.txt";
  // The launcher it starts at the end (when built) finds no more keys: status 3.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3) << WEXITSTATUS(status);
}

void WriteSmallStudy() {
  WriteSimplifiedFlag(0);
  testing::WriteStudy("TINY", MakeTitle(1, {1}, {50}), {AbsorptionCurve(1, 50, 5)},
                      {{1, FitResult(1, 4, 0, 1, 2, 0.5f, {3, 0.2f})},
                       {4, FitResult(1, 5, 1, 2, 4, 0.25f, {3, 0.4f, 1, 0.1f})}});
}

TEST(OutputEndToEndTest, ListOfComputationDataOnThePrinter) {
  ScratchDir dir("e2e_list");
  WriteSmallStudy();
  RunFelkout("tiny\ry4y5y", "PRINTER.TXT");
  const std::string printer = ReadFileBytes("PRINTER.TXT");
  EXPECT_NE(printer.find("                   LIST OF COMPUTATION DATA\n"), std::string::npos)
      << printer;
  EXPECT_NE(printer.find(" 1            Marquardt       1            1  Mean of group  1 \n"),
            std::string::npos);
  EXPECT_NE(printer.find(" 4            Marquardt      1/C           2  Mean of group  1 \n"),
            std::string::npos);
  const std::string screens = ReadFileBytes("screens.txt");
  EXPECT_NE(screens.find("=== felkout 1 text"), std::string::npos);
  EXPECT_NE(screens.find("OUTPUT  MENU"), std::string::npos);
}

TEST(OutputEndToEndTest, APrinterThatCannotBeWrittenIsReported) {
  ScratchDir dir("e2e_printer");
  WriteSmallStudy();
  RunFelkout("TINY\ry1y1y 7y5y", "no_such_dir/PRINTER.TXT");
  const std::string screens = ReadFileBytes("screens.txt");
  EXPECT_NE(screens.find("Printer error"), std::string::npos) << screens;
  // Back at the menu afterwards.
  EXPECT_NE(screens.rfind("ROUTINE PRINTOUT"), std::string::npos);
}

}  // namespace
}  // namespace felk
