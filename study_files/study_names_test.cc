#include "study_files/study_names.h"
#include "testing/file_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace felk {
namespace {

TEST(SafeBaseNameTest, Cases) {
  struct Case {
    const char* typed;
    const char* base;
  } cases[] = {
      {"Aspirin ", "Aspirin"},      // the blank that ends a title value
      {"Paracetamol", "Paraceta"},  // cut to eight
      {"Amoxicillin ", "Amoxicil"},
      {"ab      cd", "ab"},  // cut first, then trailing blanks go
      {"a b", "a_b"},
      {"../etc", "___etc"},
      {"/tmp/x", "_tmp_x"},
      {"a.b", "a_b"},
      {"..", "__"},
      {"c:\\x", "c__x"},
      {"-rf", "-rf"},
      {"x_y-2", "x_y-2"},
      {"\x82t\xe9", "_t_"},
      {"", ""},
      {"   ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeBaseName(c.typed), c.base) << c.typed;
}

TEST(StudyNamesTest, NamesAndCaseInsensitiveMatching) {
  std::remove("Mixed.tit");
  StudyFileNames names = StudyFilesFor("MIXED");
  EXPECT_EQ(names.base, "MIXED");
  EXPECT_EQ(names.title, "MIXED.TIT");  // new files get the package's spelling
  EXPECT_EQ(names.data, "MIXED.INP");
  EXPECT_EQ(names.results, "MIXED.OUT");
  EXPECT_EQ(names.title_backup, "MIXED.tio");
  EXPECT_EQ(names.data_backup, "MIXED.ino");
  EXPECT_EQ(names.results_backup, "MIXED.ouo");
  std::ofstream("Mixed.tit") << "x";
  EXPECT_EQ(StudyFilesFor("mixed").title, "Mixed.tit");
  EXPECT_EQ(StudyFilesFor("mixed").data, "mixed.INP");
  EXPECT_EQ(StudyFilesFor("../mixed").base, "___mixed");
  std::remove("Mixed.tit");
}

// A study typed in with a ten-letter drug name is found again by its eight letters in lower case.
TEST(StudyNamesTest, DrugNameGivesTheBaseName) {
  const std::string base = SafeBaseName("Paracetamol ");
  ASSERT_EQ(base, "Paraceta");
  std::ofstream(StudyFilesFor(base).title) << "x";
  EXPECT_EQ(StudyFilesFor(SafeBaseName("paraceta")).title, "Paraceta.TIT");
  EXPECT_EQ(SafeBaseName("Digoxin "), "Digoxin");  // the ending blank is no part of the name
  std::remove("Paraceta.TIT");
}

TEST(SimplifiedFlagTest, WriteAndRead) {
  std::remove("SIMPLE");
  std::remove("Simple");
  EXPECT_EQ(ReadSimplifiedFlag(), 0);  // missing file
  ASSERT_TRUE(WriteSimplifiedFlag(1));
  EXPECT_EQ(ReadFileBytes("SIMPLE"), "1\r\n");
  EXPECT_EQ(ReadSimplifiedFlag(), 1);
  ASSERT_TRUE(WriteSimplifiedFlag(0));
  EXPECT_EQ(ReadFileBytes("SIMPLE"), "0\r\n");
  EXPECT_EQ(ReadSimplifiedFlag(), 0);
  std::remove("SIMPLE");
}

TEST(SimplifiedFlagTest, ReadsOneNumberWhateverTheSpelling) {
  struct Case {
    const char* text;
    int flag;
  } cases[] = {{"1\r\n", 1},   {" 1 \r\n", 1}, {"1", 1}, {"0\r\n", 0},  {"2\r\n", 2},
               {"1.5\r\n", 0}, {"yes\r\n", 0}, {"", 0},  {"1,0\r\n", 1}};
  std::remove("SIMPLE");
  for (const Case& c : cases) {
    std::ofstream("SIMplE", std::ios::binary) << c.text;
    EXPECT_EQ(ReadSimplifiedFlag(), c.flag) << c.text;
  }
  ASSERT_TRUE(WriteSimplifiedFlag(1));  // replaces the file that is there
  EXPECT_EQ(ReadFileBytes("SIMplE"), "1\r\n");
  std::remove("SIMplE");
}

}  // namespace
}  // namespace felk
