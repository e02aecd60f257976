// The launcher driven in-process: title screen, main menu, confirmation, flag file, program
// start.
#include "launcher/launcher.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/launcher_test_util.h"
#include "platform/files.h"

namespace felk {
namespace {

// A second copy of the prompt in the launcher's menu table; the two must change together.
const char kMenuPrompt[] = "Please Select the Option ( 1-8 ) :";

// The tests share one "SIMPLE" in the current directory, removed before each test, so two of them
// must not run at the same time in one folder.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::remove("SIMPLE"); }
  // A script that runs out while the launcher still waits for a key ends with status 3, as the
  // tests below expect; 0 means the launcher ended by itself.
  static ScriptRun Run(const std::string& keys, const ScriptOptions& options = {}) {
    return RunScripted(RunLauncher, "felk", keys, options);
  }
  // "(none)" tells a file that cannot be read from an empty one.
  static std::string Flag() {
    std::string text;
    if (!ReadWholeFile("SIMPLE", text)) return "(none)";
    return text;
  }
};

TEST_F(LauncherTest, TitleScreenTextsAndColours) {
  // With no keys the run stops at the title's key wait, so the final screen is the title itself.
  ScriptRun run = Run("");
  EXPECT_EQ(run.status, 3);
  // A corner, 60 bars and a corner make 62 cells, columns 9 to 70.
  ExpectPieces(run, {
                        {3, 9, "╔" + Repeat("═", 60) + "╗", 7, 9},
                        {4, 9, "║", 7, 9},
                        {19, 70, "║", 7, 9},
                        {20, 9, "╚" + Repeat("═", 60) + "╝", 7, 9},
                        {6, 22, "FELK   COMPARTMENT   WORKBENCH", 7, 9},
                        {8, 36, "( F E L K )", 7, 9},
                        {15, 35, "Version 1.0", 7, 9},
                        {23, 25, "Press [", 14, 1},
                        {23, 32, "ANY KEY", 12, 1},
                        {23, 39, "] to Continue", 14, 1},
                    });
  // The three pieces are printed apart for their colours but must join without a gap: 25 + 7 = 32
  // and 32 + 7 = 39.
  EXPECT_EQ(run.FinalRow(23), std::string(24, ' ') + "Press [ANY KEY] to Continue");
  EXPECT_EQ(run.FinalRow(21), "");
}

TEST_F(LauncherTest, MainMenuAfterAnyKey) {
  // A plain character, an extended key and Enter each do no more than pass the title; none is
  // carried over as a menu choice.
  for (const char* key : {" ", "\x1b[A", "\r"}) {
    ScriptRun run = Run(key);
    ExpectPieces(run, {
                          {1, 1, "╔" + Repeat("═", 78) + "╗", 7, 9},
                          {21, 80, "║", 7, 9},
                          {22, 1, "╚" + Repeat("═", 78) + "╝", 7, 9},
                          {3, 35, "MAIN  MENU", 12, 1},
                          {5, 15, "1.    Input or Modify Data", 7, 9},
                          {7, 15, "2.    Computation for Mean C-T Data or Selection of Models", 7, 9},
                          {9, 15, "3.    Computation for Batch or Groups of C-T Data", 7, 9},
                          {11, 15, "4.    Algorithms and Conditions Specified by User", 7, 9},
                          {13, 15, "5.    Output of Computed Results", 7, 9},
                          {15, 15, "6.    Simplified System", 7, 9},
                          {17, 15, "7.    Definition of Pharmacokinetic Models", 7, 9},
                          {19, 15, "8.    Exit", 7, 9},
                          {21, 25, kMenuPrompt, 14, 1},
                      });
    // The title's "Press" line stood on this row, so an empty row shows that the screen was
    // cleared.
    EXPECT_EQ(run.FinalRow(23), "");
  }
}

TEST_F(LauncherTest, KeysOtherThanOneToEightBeepAndRedrawTheMenu) {
  // The blank passes the title; the five keys after it (0, 9, x, Down, Enter) give one beep each.
  ScriptRun run = Run(" 0" "9" "x" "\x1b[B" "\r");
  EXPECT_EQ(run.sounds, std::vector<std::string>(5, "beep"));
  EXPECT_EQ(Flag(), "(none)");
  EXPECT_EQ(run.FinalRow(21), RowOf({{1, "║"}, {25, kMenuPrompt}, {80, "║"}}));
}

TEST_F(LauncherTest, BadKeyRedrawClearsAMessageBelowTheMenu) {
  ScriptOptions options;
  options.missing_programs = {"felkauto"};
  ScriptRun shown = Run(" 2y\r", options);
  // The message is printed from column 2, hence the leading blank.
  EXPECT_EQ(shown.FinalRow(23), " Program a:felkauto.exe not found");
  EXPECT_EQ(shown.sounds, std::vector<std::string>{"beep"});
  EXPECT_EQ(shown.started_program, "");
  // The same script with one more key: 0 chooses nothing, but makes the menu draw itself afresh.
  ScriptRun cleared = Run(" 2y\r0", options);
  EXPECT_EQ(cleared.FinalRow(23), "");  // the whole menu was drawn again
}

TEST_F(LauncherTest, ConfirmationAsksWithTheNumberInFreeFormat) {
  ScriptRun run = Run(" 6");
  EXPECT_EQ(run.FinalRow(21), RowOf({{1, "║"}, {20, "Option  6 , are you sure (y/n) "}, {80, "║"}}));
  // The second piece checks that the row is blanked from column 2 in the question's colours, well
  // before the question starts at column 20.
  ExpectPieces(run, {{21, 20, "Option  6 , are you sure (y/n) ", 10, 1}, {21, 2, " ", 10, 1}});
  // Cell indexes start at 0, so [20][78] is row 21, column 79. Blanking 76 cells from column 2
  // ends at column 77, which leaves the frame's bar (186 in code page 437) at column 80 standing.
  EXPECT_EQ(run.final_screen[20][78].ch, ' ');  // column 79 keeps the menu's blank
  EXPECT_EQ(run.final_screen[20][79].ch, 186);
}

TEST_F(LauncherTest, OnlyASingleYConfirms) {
  // The answer is compared as a whole line without trimming, so a blank before or after the letter
  // also refuses.
  for (const char* answer : {"yes\r", "n\r", "\r", "Y \r", " y\r"}) {
    ScriptRun run = Run(std::string(" 1") + answer);
    EXPECT_EQ(run.status, 3) << answer;
    EXPECT_EQ(run.started_program, "") << answer;
    // The flag is written after the confirmation, so a refused option must leave no file.
    EXPECT_EQ(Flag(), "(none)") << answer;
    // The prompt is asked again on a cleared row; the menu is not redrawn.
    EXPECT_EQ(run.FinalRow(21), RowOf({{1, "║"}, {25, kMenuPrompt}, {80, "║"}})) << answer;
  }
}

TEST_F(LauncherTest, ConfirmedOptionsWriteTheFlagAndStartTheirProgram) {
  // Options 1 and 6 start the same program and differ only in the flag. The names are expected
  // without drive and extension, and in small letters even for "A:FELKIN.exe".
  struct Case {
    const char* keys;
    const char* program;
    const char* flag;
  } cases[] = {
      {" 1y\r", "felkin", "0\r\n"},     {" 2Y\r", "felkauto", "0\r\n"},
      {" 3y\r", "felkbat", "0\r\n"},    {" 4y\r", "felkspec", "0\r\n"},
      {" 5y\r", "felkout", "0\r\n"},    {" 6y\r", "felkin", "1\r\n"},
  };
  for (const Case& c : cases) {
    // Without this a flag left by the case before could pass for one written by this case.
    std::filesystem::remove("SIMPLE");
    ScriptRun run = Run(c.keys);
    EXPECT_EQ(run.status, 0) << c.keys;
    EXPECT_EQ(run.started_program, c.program) << c.keys;
    EXPECT_EQ(Flag(), c.flag) << c.keys;
    EXPECT_EQ(run.unread_keys, "") << c.keys;
  }
  // Option 6 then option 1: the simplified system ends with the next confirmed option.
  Run(" 6y\r");
  EXPECT_EQ(Flag(), "1\r\n");
  Run(" 1y\r");
  EXPECT_EQ(Flag(), "0\r\n");
}

TEST_F(LauncherTest, ExitWritesTheFlagAndEnds) {
  // Leaves 1 in the file first, so that the 0 found below must come from the exit.
  Run(" 6y\r");
  // The keys after Enter must stay unread: the launcher takes no input once the exit is confirmed.
  ScriptRun run = Run(" 8y\rleft");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.started_program, "");
  EXPECT_EQ(Flag(), "0\r\n");
  EXPECT_EQ(run.unread_keys, "left");
}

TEST_F(LauncherTest, MissingProgramReturnsToTheMenuWithTheFlagWritten) {
  ScriptOptions options;
  options.missing_programs = {"felkin"};
  // The 8 follows directly, with no blank before it, because a failed start returns to the menu
  // and not to the title screen.
  ScriptRun run = Run(" 6y\r8y\r", options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.started_program, "");
  EXPECT_NE(run.screen_log.find(" Program A:FELKIN.exe not found\n"), std::string::npos);
  // This 0 is the exit's; option 6 had asked for 1.
  EXPECT_EQ(Flag(), "0\r\n");
}

TEST_F(LauncherTest, UnwritableFlagFileIsReported) {
  // A folder cannot be opened for writing as a file, so the write fails whatever rights the user
  // running the test has.
  std::filesystem::create_directory("SIMPLE");  // a folder where the flag file should be
  ScriptRun run = Run(" 1y\r");
  std::filesystem::remove("SIMPLE");
  // Status 3 shows that the launcher went back to waiting at the menu instead of ending.
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.started_program, "");
  EXPECT_NE(run.FinalRow(23).find("SIMPLE"), std::string::npos) << run.FinalRow(23);
}

// The flag file is written only when it does not hold the option's value already, so that a
// folder that cannot be written can still be browsed.
TEST_F(LauncherTest, TheFlagIsWrittenOnlyWhenItsValueChanges) {
  // The ",kept" tail makes a rewrite visible: a freshly written 0 is "0\r\n", while an untouched
  // file still has its tail. The "1\r\n" row with option 6 checks the value alone, as both
  // outcomes look the same.
  const struct {
    const char* before;
    const char* keys;
    const char* after;
  } cases[] = {
      {"0,kept", " 5y\r", "0,kept"},    // already 0: the text is left as it is
      {"1\r\n", " 6y\r", "1\r\n"},
      {"0,kept", " 8y\r", "0,kept"},
      {"1\r\n", " 5y\r", "0\r\n"},    // the value changes
      {"0\r\n", " 6y\r", "1\r\n"},
      {"7\r\n", " 1y\r", "0\r\n"},    // neither value
      {"x\r\n", " 1y\r", "x\r\n"},    // unreadable, which every program reads as 0
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ReplaceFileAtomically("SIMPLE", c.before).ok);
    Run(c.keys);
    EXPECT_EQ(Flag(), c.after) << c.before << " then" << c.keys;
  }
}

}  // namespace
}  // namespace felk
