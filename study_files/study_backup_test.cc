/*
 * Exercises BackUpStudy and RemoveFile on real files, checking both the bytes left on disk and the
 * names in the error messages. Each test makes its own ScratchDir first, because the file names
 * are relative and shared between tests.
 */
#include "study_files/study_backup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "testing/file_bytes.h"
#include "testing/scratch_dir.h"

namespace felk {
namespace {

void Write(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

TEST(StudyBackupTest, CopiesTheFilesThatExist) {
  const ScratchDir dir;
  Write("DRUG.TIT", "title");
  Write("DRUG.INP", "data");
  const StudyFileNames names = StudyFilesFor("DRUG");
  ASSERT_TRUE(BackUpStudy(names).ok);
  EXPECT_EQ(ReadFileBytes(ResolveNoCase("DRUG.tio")), "title");
  EXPECT_EQ(ReadFileBytes(ResolveNoCase("DRUG.ino")), "data");
  EXPECT_FALSE(FileExists(ResolveNoCase("DRUG.ouo")));  // no results to keep

  Write("DRUG.OUT", "results");
  // The names are looked up again now that DRUG.OUT exists, and the second backup runs over the
  // .tio and .ino files left by the first.
  const StudyFileNames with_results = StudyFilesFor("DRUG");
  ASSERT_TRUE(BackUpStudy(with_results).ok);
  EXPECT_EQ(ReadFileBytes(ResolveNoCase("DRUG.ouo")), "results");
  EXPECT_EQ(ReadFileBytes("DRUG.OUT"), "results");  // copied, not moved
}

TEST(StudyBackupTest, AFileThatCannotBeCopiedIsNamed) {
  const ScratchDir dir;
  Write("DRUG.TIT", "title");
  // A folder where the data file's backup belongs cannot be replaced by a file.
  std::filesystem::create_directories("DRUG.ino/inside");
  Write("DRUG.INP", "data");
  // The title is copied without trouble first, so the failure comes from the second pair, and the
  // message has to name the backup, DRUG.ino.
  const Status s = BackUpStudy(StudyFilesFor("DRUG"));
  EXPECT_FALSE(s.ok);
  EXPECT_NE(s.message.find("DRUG.ino"), std::string::npos) << s.message;
}

TEST(RemoveFileTest, AMissingFileIsAnErrorNamingIt) {
  const ScratchDir dir;
  const Status s = RemoveFile("GONE.OUT");
  EXPECT_FALSE(s.ok);
  EXPECT_NE(s.message.find("cannot remove GONE.OUT"), std::string::npos) << s.message;
  Write("HERE.OUT", "x");
  EXPECT_TRUE(RemoveFile("HERE.OUT").ok);
  EXPECT_FALSE(FileExists("HERE.OUT"));
}

}  // namespace
}  // namespace felk
