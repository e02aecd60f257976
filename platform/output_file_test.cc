/*
 * Checks output files in a real folder: what stands at the target afterwards, what message a
 * failure gives, and that no temporary file stays behind, which shows in the count of folder
 * entries. Write, sync and rename failures are forced through FaultSeam; the last test reaches the
 * same code through the plot writer.
 */
#include "platform/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/fault_injection.h"
#include "platform/png_writer.h"
#include "testing/scratch_dir.h"

namespace felk {
namespace {

namespace fs = std::filesystem;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts entries of every kind, dangling links included, so a leftover temporary file makes the
// number one too high.
int FilesIn(const std::string& dir) {
  return static_cast<int>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.emplace(); }
  void TearDown() override { dir_.reset(); }
  std::optional<ScratchDir> dir_;
};

TEST_F(OutputFileTest, ReplacesALinkAtTheTargetInsteadOfWritingThroughIt) {
  std::ofstream("victim") << "precious";
  fs::create_symlink("victim", "out.html");
  fs::create_symlink("nowhere/at/all", "dangling.csv");
  ASSERT_TRUE(WriteOutputFile("out.html", "<html>"));
  ASSERT_TRUE(WriteOutputFile("dangling.csv", "a,b\n"));
  EXPECT_EQ(Contents("victim"), "precious");
  EXPECT_FALSE(fs::is_symlink("out.html"));
  EXPECT_EQ(Contents("out.html"), "<html>");
  EXPECT_FALSE(fs::exists("nowhere"));
  EXPECT_EQ(Contents("dangling.csv"), "a,b\n");
  // These are victim, out.html and dangling.csv: both links became regular files and no temporary
  // name is left.
  EXPECT_EQ(FilesIn("."), 3);
}

TEST_F(OutputFileTest, AFailureAtAnyStepLeavesTheOldFileAndNoTemporaryFile) {
  struct Case {
    FaultPlan plan;
    const char* reason;
  } cases[] = {{{FaultOp::kWrite, 1, ENOSPC}, "No space left on device"},
               {{FaultOp::kFsync, 1, EIO}, "Input/output error"},
               {{FaultOp::kRename, 1, ENOSPC}, "No space left on device"}};
  for (const Case& c : cases) {
    // Written afresh for each case, so a file damaged in one case cannot affect the next.
    std::ofstream("keep.csv") << "old";
    Status s;
    {
      FaultSeam seam(c.plan);
      OutputFile file;
      ASSERT_TRUE(file.Open("keep.csv"));
      // With a 65536-byte buffer the write fault strikes here, before Commit, which must still
      // report it; the sync and rename faults strike inside Commit.
      file.Stream() << std::string(200000, 'x');  // more than one buffer's worth
      s = file.Commit();
    }
    EXPECT_FALSE(s);
    EXPECT_EQ(s.message, std::string("cannot write keep.csv: ") + c.reason);
    EXPECT_EQ(Contents("keep.csv"), "old");
    EXPECT_EQ(FilesIn("."), 1);
  }
}

TEST_F(OutputFileTest, WritesAnywhereButSaysWhyWhenTheFolderIsNotThere) {
  const fs::path elsewhere = fs::absolute("other");
  fs::create_directory(elsewhere);
  ASSERT_TRUE(WriteOutputFile((elsewhere / "x.svg").string(), "<svg/>"));
  EXPECT_EQ(Contents((elsewhere / "x.svg").string()), "<svg/>");

  Status missing = WriteOutputFile("no/such/x.svg", "<svg/>");
  EXPECT_EQ(missing.message, "cannot write no/such/x.svg: the folder no/such does not exist");
  fs::create_directory("taken");
  EXPECT_EQ(WriteOutputFile("taken", "x").message, "cannot write taken: Is a directory");
  // An empty name is refused by Open before it looks for a folder.
  EXPECT_FALSE(WriteOutputFile("", "x"));
}

TEST_F(OutputFileTest, KeepsAnExistingFileWhenAskedTo) {
  ASSERT_TRUE(WriteOutputFile("PRINTER.TXT", "", ExistingOutput::kKeep));
  EXPECT_TRUE(fs::exists("PRINTER.TXT"));
  std::ofstream("PRINTER.TXT") << "lines";
  EXPECT_EQ(WriteOutputFile("PRINTER.TXT", "", ExistingOutput::kKeep).message,
            "cannot write PRINTER.TXT: File exists");
  EXPECT_EQ(Contents("PRINTER.TXT"), "lines");
  EXPECT_EQ(FilesIn("."), 1);
}

TEST_F(OutputFileTest, KeepsThePermissionsOfTheReplacedFile) {
  std::ofstream("private.csv") << "old";
  ::chmod("private.csv", 0600);
  ASSERT_TRUE(WriteOutputFile("private.csv", "new"));
  struct stat st;
  ASSERT_EQ(::stat("private.csv", &st), 0);
  // 0600 differs from the 0644 that new files are asked for, so this passes only when the old mode
  // is carried over.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(OutputFileTest, PlotPicturesNeverGoThroughALinkedFolder) {
  Bitmap bitmap{};
  fs::create_directory("outside");
  fs::create_symlink("outside", "plots");
  Status s;
  EXPECT_EQ(SavePlot("plots", "felkout", bitmap, &s), "");
  EXPECT_EQ(s.message, "cannot save the plot in plots: it is a link (FELK_PLOT_DIR names another folder)");
  EXPECT_EQ(FilesIn("outside"), 0);
  fs::remove("plots");
  fs::create_symlink("outside/victim.png", "dangling");
  EXPECT_EQ(SavePlot(".", "felkout", bitmap, &s), "./felkout-001.png");
  // The PNG signature holds these letters in bytes 1 to 3, after one non-text byte.
  EXPECT_EQ(Contents("felkout-001.png").substr(1, 3), "PNG");
  // A link takes up the name even though nothing stands at its end: making the hard link fails
  // with EEXIST instead of following it.
  EXPECT_EQ(WritePlotPng("dangling", bitmap).message, "cannot write dangling: File exists");
  EXPECT_FALSE(fs::exists("outside/victim.png"));
}

}  // namespace
}  // namespace felk
