// Printer lines sent to a file or through a command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"
#include "platform/printer_sinks.h"
#include "testing/file_bytes.h"
#include "testing/scratch_dir.h"

namespace felk {
namespace {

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
  EXPECT_EQ(ReadFileBytes("lp.txt"), "x─\nsecond\n");
  std::filesystem::remove("lp.txt");
}

TEST(PrinterTest, FollowsALinkOnlyToADevice) {
  ScratchDir dir;
  namespace fs = std::filesystem;
  fs::create_directory("outside");
  std::ofstream("outside/victim") << "kept";
  fs::create_symlink("outside/victim", "LINKED.TXT");
  fs::create_symlink("outside/made", "DANGLING.TXT");
  fs::create_symlink("/dev/null", "DEVICE.TXT");
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"LINKED.TXT",
       "cannot open printer file LINKED.TXT: it is a link to a file; only a link to a device is "
       "followed"},
      {"DANGLING.TXT", "cannot open printer file DANGLING.TXT: it is a link to nothing"},
      {"DEVICE.TXT", ""},
      {"NEW.TXT", ""},
  };
  for (const auto& c : cases) {
    auto lp = MakePrinterFor(c.file);
    lp->PrintLine("line");
    EXPECT_EQ(lp->Health().message, c.message) << c.file;
  }
  EXPECT_EQ(ReadFileBytes("outside/victim"), "kept");
  EXPECT_FALSE(fs::exists("outside/made"));
  EXPECT_EQ(ReadFileBytes("NEW.TXT"), "line\n");
}

TEST(PrinterTest, PipesIntoACommandWithoutAShell) {
  std::filesystem::remove("piped.txt");
  {
    // Words are split at blanks; a shell would have expanded the "$HOME" and the ">".
    auto lp = MakePrinterFor("|dd of=piped.txt status=none");
    lp->PrintLine("one $HOME >x");
    lp->PrintLine("two");
  }
  EXPECT_EQ(ReadFileBytes("piped.txt"), "one $HOME >x\ntwo\n");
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
  // A command that gives up without reading: a write may fail, or go into the pipe before the
  // command has ended; either way the job is reported as failed, naming the command.
  auto quitter = MakePrinterFor("|false");
  quitter->PrintLine("lost");
  EXPECT_FALSE(quitter->Health());
  EXPECT_NE(quitter->Health().message.find("printer command false"), std::string::npos);
}

// Each listing is one job: a printer command runs again for the next one.
TEST(PrinterTest, EachCheckOfHealthEndsAJob) {
  std::filesystem::remove("jobs.txt");
  auto lp = MakePrinterFor("|dd of=jobs.txt oflag=append conv=notrunc status=none");
  lp->PrintLine("first");
  EXPECT_TRUE(lp->Health());
  EXPECT_EQ(ReadFileBytes("jobs.txt"), "first\n");
  lp->PrintLine("second");
  EXPECT_TRUE(lp->Health());
  EXPECT_EQ(ReadFileBytes("jobs.txt"), "first\nsecond\n");
  std::filesystem::remove("jobs.txt");
}

}  // namespace
}  // namespace felk
