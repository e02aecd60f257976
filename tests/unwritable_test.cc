// Files that cannot be written: a folder standing where a study file, a backup or the flag
// file must be created (this holds even for root), a printer that cannot be opened, and a
// read-only study folder (skipped where the user can write anyway, as root can). Each program
// must say which file failed, go on as its failure rules say, and leave every other file as
// it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/prepared_study.h"

namespace felk::e2e {
namespace {

namespace fs = std::filesystem;

// The data-entry part of the typical session: the new study THEOPHYL, then option 8.
std::string NewStudyKeys() {
  const std::string all = Keys("typical_study");
  const std::string through_exit = KeysThrough(all, "8y\r");
  return through_exit.substr(std::string(" 1y\r").size());
}

struct Blocked {
  const char* what;
  const char* program;
  bool on_typical;      // starts from the typical study's files (else from the flag only)
  const char* blocked;  // a folder is made under this name, or "" for none
  std::string keys;
  const char* named;  // what the message must name
  std::vector<std::string> env;
  // Written before the failure and harmless: the title of a new study whose data file
  // failed, the backups made before the one that failed.
  std::vector<std::string> may_remain = {};
};

const std::vector<Blocked>& Cases() {
  // clang-format off
  static const std::vector<Blocked> cases = {
      {"the flag file, option 1", "felk", false, "SIMPLE", " 1y\r", "SIMPLE", {}},
      {"the flag file, option 8", "felk", false, "SIMPLE", " 8y\r", "SIMPLE", {}},
      {"the title file of a new study", "felkin", false, "THEOPHYL.tit",
       NewStudyKeys(), "THEOPHYL.TIT", {}},
      {"the data file of a new study", "felkin", false, "THEOPHYL.inp",
       NewStudyKeys(), "THEOPHYL.INP", {}, {"THEOPHYL.tit"}},
      {"a backup before a delete", "felkin", true, "THEOPHYL.ino",
       "5y\rTHEOPHYL\r2y\r6\ry8y\r", "THEOPHYL.INO", {}, {"THEOPHYL.tio"}},
      {"the results file of felkauto", "felkauto", true, "THEOPHYL.out",
       "THEOPHYL\ry", "THEOPHYL.OUT", {}},
      {"the results file of felkbat", "felkbat", true, "THEOPHYL.out",
       "THEOPHYL\ry2\ry2y2\ry2y", "THEOPHYL.OUT", {}},
      {"the results file of felkspec", "felkspec", true, "THEOPHYL.out",
       "THEOPHYL\ry3\ry29\ry1y 2\ry1y0.0001\ry3y  ", "THEOPHYL.OUT", {}},
      {"the printer of the data listing", "felkin", true, "",
       "7y\rTHEOPHYL\r" + std::string(8, ' ') + "8y\r", "NO_SUCH_FOLDER/PRINTER.TXT",
       {"FELK_PRINTER=no_such_folder/printer.txt"}},
      // A printer command that gives up (as lp does without a printer): the listing is lost,
      // and the user must be told so, naming the command.
      {"a printer command that fails", "felkout", true, "",
       "THEOPHYL\ry1y1y7y5y", "FALSE", {"FELK_PRINTER=|false"}},
  };
  // clang-format on
  return cases;
}

TEST(Unwritable, AFileThatCannotBeCreatedIsNamedAndNothingElseChanges) {
  int run_no = 0;
  for (const Blocked& c : Cases()) {
    SCOPED_TRACE(std::string(c.program) + " cannot write " + c.what + ", keys \"" +
                 Printable(c.keys) + "\"");
    const std::string dir = FreshDir("blocked_" + std::to_string(run_no++));
    if (c.on_typical) {
      CopyStudyFiles(Prepared(Flow::kTypical).dir, dir);
      // The results file is what the computation programs create.
      if (std::string(c.blocked).find(".out") != std::string::npos) {
        fs::remove(dir + "/THEOPHYL.out");
      }
    } else {
      WriteBytes(dir + "/SIMPLE", "0\r\n");
    }
    if (*c.blocked) {
      fs::remove(dir + "/" + c.blocked);
      fs::create_directory(dir + "/" + c.blocked);
    }
    const auto before = StudyFiles(dir);

    const ProgramRun run = RunProgram(c.program, dir, c.keys, c.env);
    // Either the program goes on (and meets the end of the keys), or it ends with a failure
    // status and says why on standard error.
    const bool told_on_stderr =
        run.exit_status == 1 && Upper(run.stderr_text).find(c.named) != std::string::npos;
    EXPECT_TRUE(run.exit_status == 0 || run.exit_status == 3 || told_on_stderr)
        << run.Describe();
    if (!told_on_stderr) {
      EXPECT_TRUE(run.stderr_text.empty() || run.stderr_text == "felk: input ended\n")
          << run.Describe();
      EXPECT_NE(Upper(ScreenLog(dir)).find(c.named), std::string::npos)
          << "no message names " << c.named << "; last screen:\n"
          << LastSnapshot(dir);
    }
    auto after = StudyFiles(dir);
    for (const std::string& name : c.may_remain) after.erase(name);
    EXPECT_TRUE(after == before) << DescribeDifference(before, after);
  }
}

// Makes `dir` read-only. Root may write into any folder: as root the programs are to run as
// the user nobody instead (`as_nobody`), who may write only the screen log, printer file and
// plots prepared for it next to the folder. False when this user can write into the folder
// anyway; the folder is then writable again.
bool MakeReadOnly(const std::string& dir, bool& as_nobody) {
  if (::chmod(dir.c_str(), 0555) != 0) return false;
  as_nobody = ::getuid() == 0;
  if (as_nobody) {
    for (const std::string& file : {dir + ".screens.txt", dir + ".printer.txt"}) {
      WriteBytes(file, "");
      ::chmod(file.c_str(), 0666);
    }
    fs::create_directories(dir + ".plots");
    ::chmod((dir + ".plots").c_str(), 0777);
    for (const std::string& file : {dir + ".stdin", dir + ".stderr"}) {
      WriteBytes(file, "");
      ::chmod(file.c_str(), 0666);
    }
  } else if (::access(dir.c_str(), W_OK) == 0) {
    ::chmod(dir.c_str(), 0755);
    return false;
  }
  return true;
}

// Runs `program` in the read-only `dir`; the screen log and printer file go to a writable
// folder next to it. False when the programs cannot be run as nobody here.
bool RunReadOnly(const std::string& program, const std::string& dir, const std::string& keys,
                 bool as_nobody, ProgramRun& run) {
  run = RunProgram(program, dir, keys,
                   {"FELK_SCREEN_LOG=" + dir + ".screens.txt",
                    "FELK_PRINTER=" + dir + ".printer.txt", "FELK_PLOT_DIR=" + dir + ".plots"},
                   as_nobody);
  return !(as_nobody && (run.exit_status == 125 || run.exit_status == 126));
}

TEST(Unwritable, ReadOnlyStudyFolder) {
  const std::string dir = FreshDir("read_only");
  CopyStudyFiles(Prepared(Flow::kTypical).dir, dir);
  fs::remove(dir + "/THEOPHYL.out");
  const auto before = StudyFiles(dir);
  bool as_nobody = false;
  if (!MakeReadOnly(dir, as_nobody)) GTEST_SKIP() << "this user can write into a read-only folder";
  struct Case {
    const char* program;
    const char* keys;
    const char* named;
  };
  const Case cases[] = {
      // Option 6 needs the flag the folder does not hold.
      {"felk", " 6y\r", "SIMPLE"},
      {"felkauto", "THEOPHYL\ry", "THEOPHYL.OUT"},
      {"felkin", "2y\rTHEOPHYL\r\ry8y\r", "THEOPHYL.TIT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    ProgramRun run;
    if (!RunReadOnly(c.program, dir, c.keys, as_nobody, run)) {
      ::chmod(dir.c_str(), 0755);
      GTEST_SKIP() << "the programs cannot be run as the user nobody here";
    }
    EXPECT_TRUE(run.exit_status == 0 || run.exit_status == 3) << run.Describe();
    EXPECT_NE(Upper(ReadFileBytes(dir + ".screens.txt")).find(c.named), std::string::npos);
    WriteBytes(dir + ".screens.txt", "");
  }
  ::chmod(dir.c_str(), 0755);
  const auto after = StudyFiles(dir);
  EXPECT_TRUE(after == before) << DescribeDifference(before, after);
}

// A read-only folder that holds no flag file: the options that run with flag 0 (which a missing
// file reads as) start, option 8 ends, and option 6, which needs the flag, says why it cannot.
TEST(Unwritable, ReadOnlyFolderWithoutTheFlagFile) {
  const std::string dir = FreshDir("read_only_no_flag");
  CopyStudyFiles(Prepared(Flow::kTypical).dir, dir);
  fs::remove(dir + "/SIMPLE");
  const auto before = StudyFiles(dir);
  bool as_nobody = false;
  if (!MakeReadOnly(dir, as_nobody)) GTEST_SKIP() << "this user can write into a read-only folder";
  ProgramRun run;
  const bool ran = RunReadOnly("felk", dir, " 6y\r8y\r", as_nobody, run);
  ::chmod(dir.c_str(), 0755);
  if (!ran) GTEST_SKIP() << "the programs cannot be run as the user nobody here";
  EXPECT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_NE(ReadFileBytes(dir + ".screens.txt").find("Option 6 cannot start: cannot write SIMPLE"),
            std::string::npos);
  const auto after = StudyFiles(dir);
  EXPECT_TRUE(after == before) << DescribeDifference(before, after);
}

// A computed study in a read-only folder is looked at through the menu: the launcher's
// option 5, felkout's records and plots, and back to option 8. The flag already holds what
// these options need, so nothing has to be written.
TEST(Unwritable, ReadOnlyStudyCanBeBrowsed) {
  const std::string dir = FreshDir("read_only_browsed");
  CopyStudyFiles(Prepared(Flow::kTypical).dir, dir);
  const auto before = StudyFiles(dir);
  bool as_nobody = false;
  if (!MakeReadOnly(dir, as_nobody)) GTEST_SKIP() << "this user can write into a read-only folder";
  ProgramRun run;
  const bool ran = RunReadOnly("felk", dir, Keys("output_screens"), as_nobody, run);
  ::chmod(dir.c_str(), 0755);
  if (!ran) GTEST_SKIP() << "the programs cannot be run as the user nobody here";
  EXPECT_EQ(run.exit_status, 0) << run.Describe();
  const std::string screens = ReadFileBytes(dir + ".screens.txt");
  EXPECT_NE(screens.find("GOODNESS OF FITTING AND PHARMACOKINETIC PARAMETERS"), std::string::npos)
      << screens;
  EXPECT_NE(screens.find("=== felkout"), std::string::npos);
  EXPECT_EQ(Upper(screens).find("SIMPLE"), std::string::npos) << screens;
  const auto after = StudyFiles(dir);
  EXPECT_TRUE(after == before) << DescribeDifference(before, after);
}

}  // namespace
}  // namespace felk::e2e
