#include "platform/staged_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/memory_files.h"
#include "testing/scratch_dir.h"

namespace felk {
namespace {

namespace fs = std::filesystem;

void Write(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

std::string Contents(const std::string& name) {
  std::string text;
  EXPECT_TRUE(ReadWholeFile(name, text)) << name;
  return text;
}

// Record 3 written into a copy of "ab" (records of 2 bytes) gives "ab", a gap of zeros, "xy".
const std::string kAfterRecord3("ab\0\0xy", 6);

void WriteRecord3(const std::string& path) {
  RecordFile records;
  ASSERT_TRUE(records.Open(path, 2));
  std::uint8_t first[2] = {};
  ASSERT_TRUE(records.Read(1, first));
  EXPECT_EQ(first[0], 'a');
  const std::uint8_t xy[2] = {'x', 'y'};
  ASSERT_TRUE(records.Write(3, xy));
  EXPECT_EQ(records.RecordCount(), 3);
}

// A version held in memory is read and written through RecordFile by its temporary name with
// no write to the disk; the file stays the old one until the version is written out, in one
// write, and renamed over it.
TEST(StagedInMemory, IsWrittenOnceAndReplacesTheFileInOneStep) {
  ScratchDir dir;
  Write("R.OUT", "ab");
  StagedFile staged;
  FaultSeam counting({});
  ASSERT_TRUE(staged.BeginInMemory("r.out", /*copy=*/true));
  EXPECT_EQ(staged.Target(), "R.OUT");
  EXPECT_TRUE(fs::exists(staged.Path()));  // made at once, empty, to hold the name
  WriteRecord3(staged.Path());
  EXPECT_EQ(FaultCount(FaultOp::kWrite), 0);
  EXPECT_EQ(Contents(staged.Path()), "");
  EXPECT_EQ(Contents("R.OUT"), "ab");

  ASSERT_TRUE(staged.Sync());
  EXPECT_EQ(FaultCount(FaultOp::kWrite), 1);
  EXPECT_EQ(HeldInMemory(staged.Path()), nullptr);
  EXPECT_EQ(Contents("R.OUT"), "ab");
  ASSERT_TRUE(staged.Install());
  EXPECT_EQ(Contents("R.OUT"), kAfterRecord3);
  EXPECT_EQ(ListFiles(".felk-*"), std::vector<std::string>{});
}

// A version given up (or whose write fails) leaves the file as it was and nothing behind, in
// memory or on the disk; a folder that cannot take it is told at the start.
TEST(StagedInMemory, AVersionNotInstalledLeavesTheOldFileAndNothingElse) {
  ScratchDir dir;
  Write("R.OUT", "ab");
  std::string path;
  {
    StagedFile staged;
    ASSERT_TRUE(staged.BeginInMemory("R.OUT", /*copy=*/true));
    path = staged.Path();
    WriteRecord3(path);
  }
  EXPECT_EQ(HeldInMemory(path), nullptr);
  {
    StagedFile staged;
    ASSERT_TRUE(staged.BeginInMemory("R.OUT", /*copy=*/true));
    FaultSeam full_disk({FaultOp::kWrite, 1, ENOSPC});
    const Status s = staged.Sync();
    EXPECT_EQ(s.message, "cannot write R.OUT: No space left on device");
  }
  EXPECT_EQ(Contents("R.OUT"), "ab");
  EXPECT_EQ(ListFiles(".felk-*"), std::vector<std::string>{});

  StagedFile nowhere;
  EXPECT_EQ(nowhere.BeginInMemory("no/such/R.OUT", true).message,
            "cannot write no/such/R.OUT: No such file or directory");
}

// A file loaded whole reads as the file opened for reading does, past its end and in a short
// tail alike, refuses writes, and no longer sees the disk.
TEST(LoadedRecords, ReadAsTheFileOnTheDisk) {
  ScratchDir dir;
  Write("D.INP", "abcdefg");  // two records of 3 bytes and a short tail
  RecordFile on_disk, loaded;
  ASSERT_TRUE(on_disk.OpenReadOnly("d.inp", 3));
  ASSERT_TRUE(loaded.LoadReadOnly("d.inp", 3));
  EXPECT_EQ(loaded.RecordCount(), on_disk.RecordCount());
  for (int n = 1; n <= 4; ++n) {
    std::uint8_t a[3] = {9, 9, 9}, b[3] = {8, 8, 8};
    ASSERT_TRUE(on_disk.Read(n, a));
    ASSERT_TRUE(loaded.Read(n, b));
    EXPECT_EQ(std::string(a, a + 3), std::string(b, b + 3)) << n;
    EXPECT_EQ(loaded.CutShort(n), on_disk.CutShort(n)) << n;
  }
  const std::uint8_t xyz[3] = {'x', 'y', 'z'};
  EXPECT_EQ(loaded.Write(1, xyz).message, "cannot write D.INP: Bad file descriptor");
  Write("D.INP", "");
  EXPECT_EQ(loaded.RecordCount(), 3);
  RecordFile missing;
  EXPECT_EQ(missing.LoadReadOnly("NONE", 3).message, "cannot open NONE: No such file or directory");
}

}  // namespace
}  // namespace felk
