/*
 * Runs the file helpers against real files in a fresh directory per test, and checks both the
 * returned status and what is left on disk. Small inputs are written with plain streams, so the
 * code under test never prepares its own starting state. Failures are provoked in two ways: by the
 * file system itself (a read-only folder, a folder as the target, a missing folder) and by a
 * FaultSeam that makes a chosen write, fsync or rename fail. The parser of fault plans is tested
 * without any files.
 */
#include "platform/files.h"

#include "platform/fault_injection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <fstream>

#include "testing/scratch_dir.h"

namespace felk {
namespace {

namespace fs = std::filesystem;

// Tests use bare relative names and some count the entries of ".", so each one relies on starting
// in an empty current directory.
class FilesTest : public ::testing::Test {
 protected:
  // The optional lets the directory be made and removed at these two points, not with the fixture
  // object's own construction and destruction.
  void SetUp() override { dir_.emplace(); }
  void TearDown() override { dir_.reset(); }
  // Binary mode keeps "\r\n" as two bytes. The stream is a temporary, so it is flushed and closed
  // when the statement ends and the next line can read the file.
  static void Write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  std::optional<ScratchDir> dir_;
};

TEST_F(FilesTest, ResolvesNamesIgnoringCase) {
  Write("Simple", "1\r\n");
  EXPECT_EQ(ResolveNoCase("SIMPLE"), "Simple");
  EXPECT_EQ(ResolveNoCase("simple"), "Simple");
  EXPECT_EQ(ResolveNoCase("NEW.TIT"), "NEW.TIT");  // a new file keeps the package's spelling
  EXPECT_TRUE(FileExists("SIMplE"));
  EXPECT_FALSE(FileExists("SIMPLE.TIT"));
  std::string contents;
  ASSERT_TRUE(ReadWholeFile("SIMPLE", contents));
  EXPECT_EQ(contents, "1\r\n");
  EXPECT_FALSE(ReadWholeFile("MISSING", contents));
}

// One look at the folder answers for every name as ResolveNoCase answers for each.
TEST_F(FilesTest, ResolvesSeveralNamesAsEachAlone) {
  Write("Simple", "1\r\n");
  Write("drug.TIT", "");
  Write("DRUG.tit", "");
  // In order: a different case, an exact match, two candidates of which neither is exact, no
  // match, and a name with a folder part. In byte order "DRUG.tit" precedes "drug.TIT", since 'D'
  // is 68 and 'd' is 100.
  std::vector<std::string> names = {"SIMPLE", "Simple", "drug.tit", "NEW.INP", "./simple"};
  std::vector<std::string> each;
  for (const std::string& name : names) each.push_back(ResolveNoCase(name));
  ResolveEachNoCase(names);
  EXPECT_EQ(names, each);
  EXPECT_EQ(names[2], "DRUG.tit");  // the smallest spelling, whatever the folder's order
}

TEST_F(FilesTest, ReplacesAtomicallyIntoTheExistingSpelling) {
  Write("drug.tit", "old");
  ASSERT_TRUE(ReplaceFileAtomically("DRUG.TIT", "new"));
  std::string contents;
  ASSERT_TRUE(ReadWholeFile("drug.tit", contents));
  EXPECT_EQ(contents, "new");
  // On a file system that ignores case both spellings exist but are one file, so only a second,
  // distinct file fails this check.
  EXPECT_FALSE(fs::exists("DRUG.TIT") && !fs::equivalent("DRUG.TIT", "drug.tit"));
  // Only the one file remains: no temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, FailedReplaceLeavesTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root can write into a read-only folder";
  Write("KEEP", "old");
  ::chmod(".", 0555);
  // The read-only folder stops new files from being created, while KEEP itself could still be
  // written in place. The status is held until the permissions are back, so no failed check can
  // leave the folder locked.
  Status s = ReplaceFileAtomically("KEEP", "new");
  ::chmod(".", 0755);
  EXPECT_FALSE(s);
  EXPECT_NE(s.message.find("KEEP"), std::string::npos);
  std::string contents;
  ASSERT_TRUE(ReadWholeFile("KEEP", contents));
  EXPECT_EQ(contents, "old");
}

TEST_F(FilesTest, FailedReplaceLeavesNoTemporaryFile) {
  std::filesystem::create_directories("FOLDER/inside");  // rename cannot replace a folder
  // The search for "folder" below is case-sensitive, so a message with only the spelling on disk,
  // "FOLDER", would not pass.
  Status s = ReplaceFileAtomically("folder", "new");
  EXPECT_FALSE(s);
  EXPECT_NE(s.message.find("folder"), std::string::npos);
  EXPECT_TRUE(fs::is_directory("FOLDER/inside"));
  // The iterator does not descend, so FOLDER counts as one entry and "inside" is not counted.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, FailedReplaceIntoMissingFolderReports) {
  Status s = ReplaceFileAtomically("nofolder/KEEP", "new");
  EXPECT_FALSE(s);
  EXPECT_NE(s.message.find("KEEP"), std::string::npos);
}

TEST_F(FilesTest, CopiesAndListsFiles) {
  Write("DRUG.TIT", "title");
  Write("drug.inp", "data");
  Write("OTHER.TIT", "x");
  ASSERT_TRUE(CopyFileAtomically("drug.tit", "DRUG.tio"));
  std::string contents;
  ASSERT_TRUE(ReadWholeFile("DRUG.TIO", contents));
  EXPECT_EQ(contents, "title");
  // The order is by bytes: 'T' sorts before 't', and 'D' before 'd'. The copy keeps the spelling
  // "DRUG.tio" because no file of that name existed in any case.
  EXPECT_EQ(ListFiles("DRUG.*"), (std::vector<std::string>{"DRUG.TIT", "DRUG.tio", "drug.inp"}));
  EXPECT_EQ(ListFiles("*.TI?").size(), 3u);
  EXPECT_TRUE(ListFiles("NONE*").empty());
  EXPECT_FALSE(CopyFileAtomically("MISSING", "X"));
  EXPECT_FALSE(fs::exists("X"));
}

TEST_F(FilesTest, RecordsReadZeroPastTheEndAndWritesExtend) {
  RecordFile file;
  ASSERT_TRUE(file.Open("DATA.INP", 4));
  EXPECT_EQ(file.RecordCount(), 0);
  // Filled with nines so that a Read that left the buffer untouched would show. The bytes are
  // unsigned, so a sum of 0 means that all four are 0.
  std::uint8_t buffer[4] = {9, 9, 9, 9};
  ASSERT_TRUE(file.Read(3, buffer));
  EXPECT_EQ(buffer[0] + buffer[1] + buffer[2] + buffer[3], 0);
  const std::uint8_t record[4] = {1, 2, 3, 4};
  ASSERT_TRUE(file.Write(3, record));
  // Record 3 occupies bytes 8 to 11, giving 12 bytes; records 1 and 2 become a gap that reads as
  // zeros.
  EXPECT_EQ(file.SizeInBytes(), 12);
  EXPECT_EQ(file.RecordCount(), 3);
  ASSERT_TRUE(file.Read(3, buffer));
  EXPECT_EQ(buffer[3], 4);
  ASSERT_TRUE(file.Read(1, buffer));
  EXPECT_EQ(buffer[0], 0);
  file.Close();

  Write("SHORT", std::string("\x05\x06", 2));  // a short tail counts as a record
  RecordFile short_file;
  ASSERT_TRUE(short_file.OpenReadOnly("short", 4));
  EXPECT_EQ(short_file.RecordCount(), 1);
  ASSERT_TRUE(short_file.Read(1, buffer));
  EXPECT_EQ(buffer[0], 5);
  EXPECT_EQ(buffer[2], 0);
  EXPECT_FALSE(short_file.Write(1, record));  // read-only
  RecordFile missing;
  EXPECT_FALSE(missing.OpenReadOnly("MISSING", 4));
  EXPECT_FALSE(missing.Open("MISSING", 4, /*create=*/false));
  EXPECT_FALSE(fs::exists("MISSING"));
}

// FELK_FAULT's plans: an operation, a count from 1 and what happens.
TEST(FaultPlan, ReadsThePlansOfTheEnvironment) {
  struct Case {
    const char* text;
    bool ok;
    FaultOp op = FaultOp::kWrite;
    long nth = 0;
    // Stays 0 for "exit", which carries no error number.
    int error = 0;
  };
  const Case cases[] = {
      {"write:3:ENOSPC", true, FaultOp::kWrite, 3, ENOSPC},
      {"fsync:1:EIO", true, FaultOp::kFsync, 1, EIO},
      {"rename:12:exit", true, FaultOp::kRename, 12, 0},
      {"rename:0:exit", false},      // counted from 1
      {"write:-1:EIO", false},
      {"write:3", false},
      {"write:x:EIO", false},
      {"unlink:1:EIO", false},       // not an operation the seam knows
      {"write:1:EPERM", false},
      {"", false},
  };
  for (const Case& c : cases) {
    FaultPlan plan;
    EXPECT_EQ(ParseFaultPlan(c.text, plan), c.ok) << c.text;
    // A refused plan has no fields to compare; its row leaves them at their defaults.
    if (!c.ok) continue;
    EXPECT_EQ(plan.op, c.op) << c.text;
    EXPECT_EQ(plan.nth, c.nth) << c.text;
    EXPECT_EQ(plan.error, c.error) << c.text;
  }
}

// Each write, fsync and rename of a replacement failing in turn leaves the old file whole, no
// temporary file, and a message naming the file.
TEST_F(FilesTest, EveryFailurePointOfAReplacementKeepsTheOldFile) {
  for (FaultOp op : {FaultOp::kWrite, FaultOp::kFsync, FaultOp::kRename}) {
    Write("TITLE.TIT", "old");
    long points = 0;
    {
      // Calls are counted from 1, so a plan for call 0 never fires: this run only counts the
      // operations. The block ends this seam before the next one is set up.
      FaultSeam count({op, 0, 0});
      ASSERT_TRUE(ReplaceFileAtomically("TITLE.TIT", "new"));
      points = FaultCount(op);
    }
    for (long n = 1; n <= points; ++n) {
      // Needed on each pass, since a failed folder sync leaves "new" in place.
      Write("TITLE.TIT", "old");
      FaultSeam seam({op, n, EIO});
      const Status s = ReplaceFileAtomically("TITLE.TIT", "new");
      std::string now;
      ASSERT_TRUE(ReadWholeFile("TITLE.TIT", now));
      // With fsync, for example, failing the file's own sync gives an error and "old", while
      // failing the later folder sync still gives success and "new".
      if (!s) {
        EXPECT_EQ(now, "old");
        // Finding the text at position 0 with rfind means the message starts with it.
        EXPECT_EQ(s.message.rfind("cannot ", 0), 0u) << s.message;
        EXPECT_NE(s.message.find("TITLE.TIT: Input/output error"), std::string::npos) << s.message;
      } else {
        EXPECT_EQ(now, "new");  // only the folder's sync failed, after the rename
      }
      EXPECT_EQ(ListFiles(".felk-*"), std::vector<std::string>{});
    }
  }
}

// A failure says what kind it is and which file, with the message as the user sees it.
TEST_F(FilesTest, FailuresCarryTheirKindAndFile) {
  std::string contents;
  const Status missing = ReadWholeFile("NOWHERE.DAT", contents);
  EXPECT_TRUE(missing.IsNotFound());
  EXPECT_EQ(missing.path, "NOWHERE.DAT");
  EXPECT_EQ(missing.message, "cannot open NOWHERE.DAT: No such file or directory");

  RecordFile records;
  // A record length of 0 is refused as bad input, even though creating the file is allowed.
  const Status bad_length = records.Open("R.DAT", 0, true);
  EXPECT_TRUE(bad_length.IsInvalidInput());
  EXPECT_EQ(bad_length.path, "R.DAT");

  struct Case {
    int error_number;
    StatusKind kind;
  };
  // An exceeded quota counts as no space, just like a full disk; a refused permission falls under
  // the general I/O kind.
  for (const Case& c : {Case{ENOENT, StatusKind::NotFound}, Case{ENOSPC, StatusKind::NoSpace},
                        Case{EDQUOT, StatusKind::NoSpace}, Case{EACCES, StatusKind::IoError},
                        Case{EIO, StatusKind::IoError}}) {
    const Status s = Status::FromErrno(c.error_number, "cannot write F", "F");
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.kind, c.kind) << c.error_number;
    // The message is kept exactly as passed, with no error text appended by FromErrno.
    EXPECT_EQ(s.message, "cannot write F");
    EXPECT_EQ(s.path, "F");
  }
  EXPECT_EQ(Status::Ok().kind, StatusKind::Ok);
}

}  // namespace
}  // namespace felk
