// Printer lines sent to a file or through a command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"
#include "platform/printer_sinks.h"

namespace felk {
namespace {

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PrinterTest, AppendsUtf8LinesToAFile) {
  std::filesystem::remove("lp.txt");
  {
    auto lp = MakePrinterFor("lp.txt");
    lp->PrintLine("x" + std::string(1, static_cast<char>(196)));
  }
  {
    auto lp = MakePrinterFor("lp.txt");
    lp->PrintLine("second");
    EXPECT_TRUE(lp->Health());
  }
  EXPECT_EQ(ReadFile("lp.txt"), "x─\nsecond\n");
  std::filesystem::remove("lp.txt");
}

TEST(PrinterTest, PipesIntoACommandWithoutAShell) {
  std::filesystem::remove("piped.txt");
  {
    // Words are split at blanks; a shell would have expanded the "$HOME" and the ">".
    auto lp = MakePrinterFor("|dd of=piped.txt status=none");
    lp->PrintLine("one $HOME >x");
    lp->PrintLine("two");
  }
  EXPECT_EQ(ReadFile("piped.txt"), "one $HOME >x\ntwo\n");
  EXPECT_FALSE(std::filesystem::exists("x"));
  std::filesystem::remove("piped.txt");
}

TEST(PrinterTest, FailuresShowInHealth) {
  auto missing = MakePrinterFor("|no-such-printer-command-felk");
  missing->PrintLine("lost");
  EXPECT_FALSE(missing->Health());
  auto folder = MakePrinterFor("no/such/folder/PRINTER.TXT");
  folder->PrintLine("lost");
  EXPECT_FALSE(folder->Health());
  folder->ClearHealth();
  EXPECT_TRUE(folder->Health());
}

}  // namespace
}  // namespace felk
