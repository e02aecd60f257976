// The model definitions viewer with a small MODEL.DAT of its own.
#include "launcher/model_viewer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "launcher/launcher.h"
#include "launcher/launcher_test_util.h"
#include "launcher/model_dat.h"
#include "platform/files.h"

namespace felk {
namespace {

// The test below that compares with the main menu gets there with the blank alone; 7 is the
// viewer's option, and y with Enter follows before the list appears.
constexpr char kOpenViewer[] = " 7y\r";

// Writes `pages` records; page k holds "Heading k", "second line k", "third line k".
void WriteModelFile(const std::string& name, int pages) {
  // Truncation matters when a test writes fewer pages over the fixture's twelve: without it the
  // old later records would survive. Binary mode keeps the record bytes untranslated, so record k
  // starts at (k - 1) * kModelRecordLength.
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  for (int k = 1; k <= pages; ++k) {
    // The page number is in each line, so a page read from the wrong record shows up in the text.
    auto record = EncodeModelPage({"Heading " + std::to_string(k), "second line " + std::to_string(k),
                                   "third line " + std::to_string(k)});
    out.write(reinterpret_cast<const char*>(record.data()), kModelRecordLength);
  }
}

class ModelViewerTest : public ::testing::Test {
 protected:
  // The files sit in the working directory under fixed names, so these tests must not run side by
  // side there. The removals come before the write, because on a file system that ignores case
  // removing MODEL.DAT afterwards would delete the new model.dat. With SIMPLE gone first, a test
  // that reads it sees the flag of its own run.
  void SetUp() override {
    std::filesystem::remove("SIMPLE");
    std::filesystem::remove("MODEL.DAT");
    WriteModelFile("model.dat", 12);  // found whatever its letter case
  }
  void TearDown() override { std::filesystem::remove("model.dat"); }
  // Each call starts the launcher from the beginning, so two runs in one test share the files on
  // disk but no viewer state.
  static ScriptRun Run(const std::string& keys) {
    return RunScripted(RunLauncher, "felk", std::string(kOpenViewer) + keys);
  }
};

// No keys follow the opening ones, so the final screen is the list itself.
TEST_F(ModelViewerTest, ListPage) {
  ScriptRun run = Run("");
  std::string flag;
  ASSERT_TRUE(ReadWholeFile("SIMPLE", flag));
  EXPECT_EQ(flag, "0\r\n");
  std::vector<Piece> pieces = {
      {3, 35, "MODELS:", 13, 1},
      {4, 35, "=======", 14, 1},
      {1, 1, "╔" + Repeat("═", 78) + "╗", 14, 1},
      {20, 80, "║", 14, 1},
      {21, 1, "╚" + Repeat("═", 78) + "╝", 14, 1},
      {23, 1, "[SELECTION:]", 12, 1},
      {23, 13, "Press [A-L] before Model", 10, 1},
      {23, 40, "[RETURN TO MAIN MENU:]", 12, 1},
      {23, 62, "Press [n or N]", 10, 1},
  };
  for (std::size_t k = 0; k < kModelList.size(); ++k) {
    // Entry k stands on row k + 6: A on row 6 and L, with k = 11, on row 17, the row checked in
    // full below.
    pieces.push_back({static_cast<int>(k) + 6, 5, std::string(1, kModelList[k].key) + ".", 14, 1});
    pieces.push_back({static_cast<int>(k) + 6, 9, kModelList[k].name, 14, 1});
  }
  ExpectPieces(run, pieces);
  EXPECT_EQ(run.FinalRow(17), RowOf({{1, "║"}, {5, "L."}, {9, kModelList[11].name}, {80, "║"}}));
  EXPECT_EQ(run.FinalRow(23), "[SELECTION:]Press [A-L] before Model   [RETURN TO MAIN MENU:]Press [n or N]");
}

TEST_F(ModelViewerTest, LetterShowsItsPageInEitherCase) {
  // c is the third letter, so record 3 must appear. Its first line lands on row 2 and its third on
  // row 4; row 5 stays empty because the record holds three lines.
  ScriptRun lower = Run("c");
  ScriptRun upper = Run("C");
  EXPECT_EQ(lower.final_screen, upper.final_screen);
  EXPECT_TRUE(lower.sounds.empty());
  EXPECT_EQ(lower.FinalRow(1), "");
  ExpectPieces(lower, {
                          {2, 1, "Heading 3", 14, 1},
                          {3, 1, "second line 3", 7, 9},
                          {4, 1, "third line 3", 7, 9},
                          {22, 1, Repeat("─", 80), 7, 9},
                      });
  EXPECT_EQ(lower.FinalRow(5), "");
  EXPECT_EQ(lower.FinalRow(23), RunScripted(RunLauncher, "felk", kOpenViewer).FinalRow(23));
}

TEST_F(ModelViewerTest, InfusionPagesHaveABlankRowAfterTheHeading) {
  // These are records 4 and 5, one key in each letter case. Everything after the heading moves
  // down one row compared with page C, where the second line is on row 3.
  for (const char* key : {"D", "e"}) {
    ScriptRun run = Run(key);
    std::string k = key[0] == 'D' ? "4" : "5";
    EXPECT_EQ(run.FinalRow(2), "Heading " + k);
    EXPECT_EQ(run.FinalRow(3), "");
    EXPECT_EQ(run.FinalRow(4), "second line " + k);
    EXPECT_EQ(run.FinalRow(5), "third line " + k);
  }
}

// The silent keys here have codes from M (77) to the backquote (96), while the blank (32), 5 (53),
// m (109) and z (122) beep. The escape sequence must count as one key: it gives a single beep, and
// its final A does not open the first model.
TEST_F(ModelViewerTest, KeysThatChooseNothing) {
  ScriptRun list = Run("");
  struct Case {
    const char* key;
    bool beeps;
  } cases[] = {{"M", false}, {"Z", false}, {"`", false}, {"5", true},
               {"m", true},  {"z", true},  {"\x1b[A", true}, {" ", true}};
  for (const Case& c : cases) {
    ScriptRun run = Run(c.key);
    EXPECT_EQ(run.sounds.size(), c.beeps ? 1u : 0u) << c.key;
    EXPECT_EQ(run.final_screen, list.final_screen) << c.key;
    // A beep adds exactly seven characters to the screen log and a silent key none, which leaves
    // no room for a second drawing of the list.
    EXPECT_EQ(run.screen_log.size(), list.screen_log.size() + (c.beeps ? 7 : 0)) << c.key;
  }
}

TEST_F(ModelViewerTest, FromAPageEveryKeyButNLeadsToTheList) {
  ScriptRun list = Run("");
  // The key that leaves a page is used up by leaving it: after A, the B returns to the list and
  // does not open page B.
  for (const char* keys : {"AB", "A5", "A\r", "Lm"})
    EXPECT_EQ(Run(keys).final_screen, list.final_screen) << keys;
  ScriptRun menu = RunScripted(RunLauncher, "felk", " ");
  for (const char* keys : {"n", "N", "An", "AN"}) {
    ScriptRun run = Run(keys);
    EXPECT_EQ(run.FinalRow(3), menu.FinalRow(3)) << keys;
    EXPECT_EQ(run.FinalRow(21), menu.FinalRow(21)) << keys;
  }
}

TEST_F(ModelViewerTest, MissingPagesAreEmptyAndNoFileIsCreated) {
  // With three records in the file, E asks for record 5, which lies past the end. The page comes
  // up blank, but its rule on row 22 is still drawn.
  WriteModelFile("model.dat", 3);
  ScriptRun beyond = Run("E");
  for (int row = 1; row <= 21; ++row) EXPECT_EQ(beyond.FinalRow(row), "") << row;
  EXPECT_EQ(beyond.FinalRow(22), Repeat("─", 80));

  std::filesystem::remove("model.dat");
  ScriptRun missing = Run("A");
  EXPECT_EQ(missing.FinalRow(2), "");
  EXPECT_EQ(missing.FinalRow(22), Repeat("─", 80));
  // Looking for a missing file must not leave an empty one behind, as opening it for writing
  // would.
  EXPECT_FALSE(FileExists("MODEL.DAT"));
}

// The record is a two-byte line count, low byte first, then 18 lines of 80 characters: 2 + 18 * 80
// = 1442, so byte 1442 is the first one after the text.
TEST(ModelDatTest, PagesRoundTripAndClampTheLineCount) {
  auto record = EncodeModelPage({"one", std::string(90, 'x')});
  ASSERT_EQ(record.size(), static_cast<std::size_t>(kModelRecordLength));
  EXPECT_EQ(record[0], 2);
  EXPECT_EQ(record[1], 0);
  EXPECT_EQ(record[2 + 80 * 17], ' ');  // unused lines are blanks
  EXPECT_EQ(record[1442], 0);
  // Decoded lines come back at the full width of 80: the short one keeps its padding and the one
  // of 90 characters has lost its last ten.
  auto lines = DecodeModelPage(record.data());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "one" + std::string(77, ' '));
  EXPECT_EQ(lines[1], std::string(80, 'x'));
  record[0] = 40;  // more than 18 lines: only 18 exist
  EXPECT_EQ(DecodeModelPage(record.data()).size(), 18u);
  record[0] = 0xff;
  record[1] = 0xff;  // -1
  EXPECT_TRUE(DecodeModelPage(record.data()).empty());
}

}  // namespace
}  // namespace felk
