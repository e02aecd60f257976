/*
 * Checks the example-study parser and writer from a tiny two-group study up to the shipped
 * examples. The same title text serves the parsing, error and write tests, so its design decides
 * which group and subject numbers are valid in them. Files are written under "out" in the working
 * directory and removed at the end of that test.
 */
#include "devtools/example_study.h"

#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "study_files/study_names.h"

namespace felk {
namespace {

// Route 1 with two groups: one subject at dose 10 and infusion time .5, then no subjects at dose
// 20 and time 1. That makes two mean records and one subject record.
const char kTitle[] =
    "# a comment\n"
    "\"Drug or File Name\",\"Tiny \"\n\"Experimental Subject\",\"\"\n\"Research Unit\",\"\"\n"
    "\"Date\",\"\"\n\"Experimenter\",\"\"\n\"Operater\",\"\"\n\"Sensitivity\",\"\"\n"
    "\"Concentration Unit\",\"\"\n\"Precision(CV%)\",\"\"\n\"Unit of Time\",\"\"\n"
    "\"Unit of Dose\",\"\"\n"
    "1,\" i.v. Infusion\",2\n1,10,.5\n0,20,1\n";
// Includes a comment and a blank line, both of which the parser must skip.
const char kData[] =
    "# group subject: t c ...\n"
    "1 0: .5 4  1 2\n"
    "\n"
    "2 0: 1 8\n"
    "1 1: .5 3.5  1 1.8  2 .9\n";

TEST(ExampleStudyTest, ParsesTheTextForms) {
  ExampleStudy study;
  ASSERT_TRUE(ParseExampleStudy(kTitle, kData, "TINY", study));
  // Must be an ASSERT, since the lines below index the vector.
  ASSERT_EQ(study.records.size(), 3u);
  // Index 2 is record 3: the two group means come first, then subject 1 of group 1.
  const CtRecord& subject = study.records[2];
  EXPECT_EQ(subject.DataNo, 3);
  EXPECT_EQ(subject.GroupNo, 1);
  EXPECT_EQ(subject.RouteCode, 1);
  EXPECT_EQ(subject.GroupSubjectCount, 1);
  EXPECT_EQ(subject.Dose, 10.0f);
  EXPECT_EQ(subject.InfusionTime, 0.5f);
  EXPECT_EQ(subject.PairCount, 3);
  EXPECT_EQ(subject.Times[2], 2.0f);
  EXPECT_EQ(subject.Concentrations[2], 0.9f);
  EXPECT_EQ(study.records[1].Dose, 20.0f);
}

// Each text breaks one rule and the whole message is compared, line number included. The last case
// has no line number because a missing record shows only after all lines are read. Subject 2 is
// refused because group 1 has a single subject.
TEST(ExampleStudyTest, BadDataLines) {
  struct Case {
    const char* data;
    const char* message;
  } cases[] = {
      {"1 0 .5 4\n", "TINY.data.txt line 1: no \":\" after group and subject"},
      {"3 0: .5 4\n", "TINY.data.txt line 1: no such group"},
      {"1 2: .5 4\n", "TINY.data.txt line 1: no such subject"},
      {"1 0: .5\n", "TINY.data.txt line 1: times and concentrations must pair up"},
      {"1 0: .5 -4\n", "TINY.data.txt line 1: \"-4\" is not a time or concentration"},
      {"1 0: 1 1\n1 0: 2 2\n", "TINY.data.txt line 2: record given twice"},
      {"1 0: 1 1\n2 0: 1 1\n", "TINY.data.txt: data record 3 is missing"},
  };
  for (const Case& c : cases) {
    ExampleStudy study;
    EXPECT_EQ(ParseExampleStudy(kTitle, c.data, "TINY", study).message, c.message) << c.data;
  }
}

// Writes the study twice before reading it, so the record count of 3 also shows that the second
// write did not add to the first.
TEST(ExampleStudyTest, WrittenFilesReadBack) {
  ::mkdir("out", 0755);
  ExampleStudy study;
  ASSERT_TRUE(ParseExampleStudy(kTitle, kData, "TINY", study));
  ASSERT_TRUE(WriteExampleStudy("out", "TINY", study));
  ASSERT_TRUE(WriteExampleStudy("out", "TINY", study));  // rewriting starts afresh
  StudyTitle title;
  ASSERT_TRUE(ReadTitle("out/TINY.TIT", title));
  EXPECT_EQ(title.RecordCount(), 3);
  DataFile data;
  ASSERT_TRUE(data.Open("out/TINY.INP"));
  EXPECT_EQ(data.RecordCount(), 3);
  CtRecord record;
  ASSERT_TRUE(data.Read(3, record));
  EXPECT_EQ(record.PairCount, 3);
  EXPECT_EQ(record.Concentrations[0], 3.5f);
  std::remove("out/TINY.TIT");
  std::remove("out/TINY.INP");
}

// The examples shipped with the package are complete and valid studies.
TEST(ExampleStudyTest, ShippedExamplesAreValid) {
  const char* source = std::getenv("FELK_SOURCE_DIR");
  // The test fails, rather than being skipped, when FELK_SOURCE_DIR is not set.
  ASSERT_NE(source, nullptr);
  for (const char* name : {"DIGOXIN", "THEOPHYL", "GENTAMIC"}) {
    const std::string prefix = std::string(source) + "/examples/" + name;
    std::string title_text, data_text;
    // An unreadable file ends the test here, while a study that fails to parse is only recorded,
    // so the remaining examples are still tried.
    ASSERT_TRUE(ReadWholeFile(prefix + ".TIT.txt", title_text)) << name;
    ASSERT_TRUE(ReadWholeFile(prefix + ".data.txt", data_text)) << name;
    ExampleStudy study;
    Status status = ParseExampleStudy(title_text, data_text, name, study);
    EXPECT_TRUE(status) << status.message;
    // The base name that item 1 gives names the same files, ignoring case.
    EXPECT_EQ(::strcasecmp(SafeBaseName(study.title.TitleItems[0].value).c_str(), name), 0) << name;
  }
}

}  // namespace
}  // namespace felk
