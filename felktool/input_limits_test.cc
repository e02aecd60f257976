// felktool import against hostile and odd inputs: what is not a file, what is too large,
// what is not UTF-8 or uses decimal commas where commas separate, old files of a study that
// is not there, and subject names a spreadsheet would run as formulas.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/file_bytes.h"
#include "testing/scratch_dir.h"
#include "felktool/tool_main.h"

namespace felk::tool {
namespace {

namespace fs = std::filesystem;

void Write(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

constexpr const char kCsv[] =
    "ID,TIME,CONC,DOSE\n"
    "A,0.5,9.1,100\nA,1,7.9,100\nA,2,6.2,100\nA,4,3.9,100\n"
    "B,0.5,8.2,100\nB,1,7.4,100\nB,2,5.5,100\nB,4,3.3,100\n";

class InputLimits : public ::testing::Test {
 protected:
  // Every import here is study S by the iv route; the extra arguments go after these, so a case
  // adds only what it tests.
  int Import(const std::string& file, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"import", file, "--name", "S", "--route", "iv"};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  }
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunTool(args, out_, err_);
  }
  // A member, so each test gets a new directory with its own fixture object.
  ScratchDir dir_{"input_limits"};
  std::ostringstream out_, err_;
};

TEST_F(InputLimits, WhatIsNoFileOrTooLargeIsRefusedBeforeItIsRead) {
  fs::create_directory("folder.csv");
  // Opening a FIFO for reading waits for a writer, and none comes here. The tool has to look at
  // the file type first, or this test would hang; /dev/zero would likewise never end.
  ASSERT_EQ(::mkfifo("fifo.csv", 0600), 0);
  {
    std::ofstream big("big.csv", std::ios::binary);
    big << kCsv;
    // One byte written at offset 65 MiB - 1 makes the size exactly 65 MiB without writing the
    // rest. The enclosing block closes the stream, so the size is final before the tool looks at
    // it.
    big.seekp((65 << 20) - 1);
    big << '\n';  // 65 MiB, mostly a hole
  }
  const struct {
    std::string file;
    std::vector<std::string> more;
    int status;
    std::string message;
  } cases[] = {
      {"folder.csv", {}, 2, "felktool: cannot read folder.csv: it is a folder; give a CSV file\n"},
      {"fifo.csv", {}, 2,
       "felktool: cannot read fifo.csv: it is not a plain file (a device or a FIFO); "
       "give a CSV file\n"},
      {"/dev/zero", {}, 2,
       "felktool: cannot read /dev/zero: it is not a plain file (a device or a FIFO); "
       "give a CSV file\n"},
      {"big.csv", {}, 2,
       "felktool: cannot read big.csv: it holds 65 MiB, more than the limit of 64 MiB "
       "(--max-input-mib N takes larger files)\n"},
      // Allowed, it is read: its hole is NUL bytes.
      {"big.csv", {"--max-input-mib", "66"}, 1, "felktool: big.csv: line 10: a NUL byte in the file\n"},
      {"missing.csv", {}, 1, "felktool: missing.csv: cannot read missing.csv: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Import(c.file, c.more), c.status) << c.file;
    // The whole text is compared, so a second message or a changed hint fails the test as well.
    EXPECT_EQ(err_.str(), c.message);
  }
  EXPECT_FALSE(fs::exists("S.TIT"));
}

TEST_F(InputLimits, MessagesNameTheCauseAndCutLongFields) {
  std::string utf16 = "\xFF\xFE";
  // The braces make a string of two characters, the letter and a NUL. With parentheses it would be
  // a run of NULs as long as the letter's code.
  for (char c : std::string(kCsv)) utf16 += std::string{c, '\0'};
  std::string no_bom;
  // Without a byte order mark the encoding can be told only from the NUL after each ASCII
  // character.
  for (char c : std::string(kCsv)) no_bom += std::string{c, '\0'};
  // Unquoted decimal commas split "A,0,5,10,0,100" into 6 fields against a header of 4, which the
  // message explains instead of misreading the numbers. The long fields are quoted up to 40
  // characters and then given by their length: 100000 sevens and the x make 100001.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {utf16, "the file is encoded in UTF-16 (little-endian); save it as UTF-8 (\"CSV UTF-8\") and "
              "import it again"},
      {no_bom, "the file is encoded in UTF-16 (little-endian)"},
      {"ID,TIME,CONC,DOSE\nA,0,5,10,0,100\nA,0,25,8,100\n",
       "line 2: 6 fields where the header has 4: numbers with decimal commas (0,25) in a "
       "comma-separated file?"},
      {"ID,TIME,CONC,DOSE\nA," + std::string(100000, '7') + "x,5,100\n",
       "line 2: TIME is not a number: \"" + std::string(40, '7') + "...\" (100001 characters)\n"},
      {"ID,TIME,CONC,DOSE\n" + std::string(300, 'Z') + ",1,5,100\n",
       "line 2: the subject \"" + std::string(40, 'Z') +
           "...\" (300 characters) is longer than 200 characters\n"},
  };
  for (const auto& c : cases) {
    Write("in.csv", c.text);
    EXPECT_EQ(Import("in.csv"), 1);
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str().substr(0, 300);
    // A field of 100001 characters must not be echoed in full, whatever else the message says.
    EXPECT_LT(err_.str().size(), 400u);
  }
}

TEST_F(InputLimits, AnyFileOfAStudyMakesItAnExistingStudy) {
  Write("in.csv", kCsv);
  // The lower-case s.ids counts too: the files of a study are found regardless of case, and the
  // message gives the name as it is on disk.
  for (const char* left : {"S.OUT", "s.ids", "S.INP", "S.TIT"}) {
    for (const auto& entry : fs::directory_iterator(".")) {
      // Clearing all but the input leaves one study file per round, so that file alone must cause
      // the refusal.
      if (entry.path().filename() != "in.csv") fs::remove(entry.path());
    }
    Write(left, "old results of another study");
    EXPECT_EQ(Import("in.csv"), 1) << left;
    EXPECT_EQ(err_.str(), std::string("felktool: in.csv: study S already exists: ") + left +
                              " is there (use --replace)\n");
    EXPECT_EQ(ReadFileBytes(left), "old results of another study");
  }
  // Only old results: with --replace they are backed up and gone with the new study.
  fs::remove("S.TIT");
  // S.TIT, left by the last round, is gone, so S.OUT is now the only file of the study.
  Write("S.OUT", "old results of another study");
  ASSERT_EQ(Import("in.csv", {"--replace"}), 0) << err_.str();
  EXPECT_FALSE(fs::exists("S.OUT"));
  EXPECT_EQ(ReadFileBytes("S.ouo"), "old results of another study");
  // The export must fail here; had S.OUT stayed, figures of another study could pass for those of
  // S.
  ASSERT_EQ(Run({"export", "S"}), 1);  // no results
}

TEST_F(InputLimits, ExportsGuardCellsASpreadsheetWouldRun) {
  Write("in.csv",
        "ID,TIME,CONC,DOSE\n"
        "\"=cmd|' /C calc'!A0\",0.5,9,100\n\"=cmd|' /C calc'!A0\",1,8,100\n"
        "\"=cmd|' /C calc'!A0\",2,6,100\n\"=cmd|' /C calc'!A0\",4,4,100\n"
        "@SUM(1),0.5,8,100\n@SUM(1),1,7,100\n@SUM(1),2,5,100\n@SUM(1),4,3,100\n"
        "-1.5,0.5,9,100\n-1.5,1,8,100\n-1.5,2,6,100\n-1.5,4,4,100\n");
  ASSERT_EQ(Import("in.csv"), 0) << err_.str();
  // An export needs computed results, so the study is computed once before the layouts are tried.
  ASSERT_EQ(Run({"compute", "S", "--batch", "1/1"}), 0) << err_.str();
  for (const char* layout : {"wide", "long"}) {
    ASSERT_EQ(Run({"export", "S", "--layout", layout}), 0) << err_.str();
    const std::string guarded = out_.str();
    // The guard is an apostrophe before the first character, which makes a spreadsheet take the
    // cell as text.
    EXPECT_NE(guarded.find(",\"'=cmd|' /C calc'!A0\","), std::string::npos) << layout;
    EXPECT_NE(guarded.find(",\"'@SUM(1)\","), std::string::npos) << layout;
    // A leading minus can start a formula too, but a name that reads as a number is left as it is.
    EXPECT_NE(guarded.find(",-1.5,"), std::string::npos) << layout;  // a number stays
    EXPECT_EQ(guarded.find(",=cmd"), std::string::npos) << layout;
    ASSERT_EQ(Run({"export", "S", "--layout", layout, "--raw-cells"}), 0) << err_.str();
    // With --raw-cells the same name comes out with neither the apostrophe nor the quotes.
    EXPECT_NE(out_.str().find(",@SUM(1),"), std::string::npos) << layout;
  }
  ASSERT_EQ(Run({"export", "S", "--format", "json"}), 0);
  EXPECT_NE(out_.str().find("\"=cmd|' /C calc'!A0\""), std::string::npos);  // JSON is no sheet
}

}  // namespace
}  // namespace felk::tool
