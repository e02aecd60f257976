// Menu options 2 and 3 on an existing study, the file name asked once, and a missing file.
#include <gtest/gtest.h>

#include "data_entry/test_support.h"

namespace felk {
namespace {

using entry_test::BeepCount;
using entry_test::HandDecode;
using entry_test::kDown;
using entry_test::kLeft;
using entry_test::kUp;
using entry_test::Repeat;
using entry_test::RunEntry;
using entry_test::WriteStudy;

TEST(ModifyStudy, TitleThenRecordWithTheFileNameAskedOnce) {
  ScratchDir dir;
  WriteStudy("TEST", 0, {1});
  std::string keys = "2y\rtest\r";                                  // lower case finds TEST.TIT
  keys += Repeat(kUp, 16) + "Mouse\r" + Repeat(kDown, 15) + "\ry";  // item 2 on row 7
  keys += "3y\r";                                                   // no file name this time
  keys += "x\r3\r0\r2\r";                                           // asked again, then two beeps
  keys += Repeat(kUp, 20) + Repeat(kLeft, 11) + "40\r";             // count 40 refused
  keys += Repeat(kUp, 20) + Repeat(kLeft, 11) + "3\r";              // count 3 taken
  keys += Repeat(kUp, 16) + Repeat(kLeft, 24) + "9\r";  // t(1) on row 7 after the redraw
  keys += Repeat(kDown, 15) + "\ry" + "8y\r";
  const ScriptRun run = RunEntry(keys);
  EXPECT_EQ(run.started_program, "felk");
  EXPECT_EQ(BeepCount(run), 3);
  StudyTitle title;
  ASSERT_TRUE(ReadTitle("TEST.TIT", title).ok);
  EXPECT_EQ(title.TitleItems[1].value, "Mouse ");
  EXPECT_EQ(title.TitleItems[0].value, "TEST ");
  const std::size_t data_prompt = run.screen_log.find("Data No. =");
  ASSERT_NE(data_prompt, std::string::npos);
  EXPECT_EQ(run.screen_log.find("File name =", data_prompt), std::string::npos);

  const std::string data = ReadFileBytes("TEST.INP");
  ASSERT_EQ(data.size(), 600u);
  const auto record = HandDecode(data, 2);
  EXPECT_EQ(record.data_no, 2);
  EXPECT_EQ(record.group, 1);
  ASSERT_EQ(record.pairs, 3);
  EXPECT_EQ(record.times, (std::vector<float>{91, 22, 0}));  // 21 typed over as 91
  EXPECT_EQ(HandDecode(data, 1).pairs, 1);                   // record 1 untouched
}

TEST(ModifyStudy, MissingTitleFileIsNamedAndTheNameAskedAgain) {
  ScratchDir dir;
  const ScriptRun run = RunEntry(
      "2y\r"
      "NOPE\r"
      " "
      "2y\r");
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.screen_log.find("NOPE.TIT"), std::string::npos);
  EXPECT_GE(BeepCount(run), 1);
  // After the message the menu is back and the next option asks for the file name again.
  EXPECT_NE(run.LastSnapshot().find("File name ="), std::string::npos);
}

}  // namespace
}  // namespace felk
