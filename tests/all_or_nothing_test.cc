// Every change of a study lands whole. Each program that changes a study is run on a copy of
// the typical study with its Nth write, fsync or rename made to fail (FELK_FAULT), for every N
// the change has: killed there, or with a full disk or an I/O error. After the next program
// has started (and, for a failure the program lives through, right after it too) the study's
// files are byte for byte those before the change or those after it, and no temporary file is
// left. A run that fails without a change says which file failed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/prepared_study.h"

namespace felk::e2e {
namespace {

struct Change {
  const char* what;
  const char* program;
  std::string keys;         // for a screen program
  std::string tool_args;    // for felktool
  int results_cut_to = -1;  // records the results file is cut to first (-1: all)
};

std::string Repeat(const std::string& keys, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += keys;
  return all;
}

std::string FromFelkin(const std::string& key_file) {
  return Keys(key_file).substr(std::string(" 1y\r").size());
}

const char* kCsv =
    "ID,GROUP,TIME,CONC,DOSE\n"
    "1,1,0.5,5.1,100\n1,1,1,8.2,100\n1,1,2,6.3,100\n1,1,4,3.1,100\n1,1,8,1.2,100\n"
    "2,1,0.5,4.8,100\n2,1,1,7.9,100\n2,1,2,6.0,100\n2,1,4,3.3,100\n2,1,8,1.1,100\n"
    "3,1,0.5,5.3,100\n3,1,1,8.6,100\n3,1,2,6.6,100\n3,1,4,3.0,100\n3,1,8,1.3,100\n";

const std::vector<Change>& Changes() {
  static const std::vector<Change> changes = {
      {"append subjects", "felkin", FromFelkin("append_subject"), ""},
      {"append groups", "felkin", FromFelkin("append_group"), ""},
      {"delete a subject", "felkin", "5y\rTHEOPHYL\r2y\r6\ry8y\r", ""},
      {"delete a group", "felkin", "5y\rTHEOPHYL\r1y\ry1y8y\r", ""},
      // Up to the first concentration, a 9 over its first digit, down to the command line.
      {"modify a record", "felkin",
       "3y\rTHEOPHYL\r3\r" + Repeat("\x1b[A", 16) + Repeat("\x1b[D", 14) + "9\r" +
           Repeat("\x1b[B", 16) + "\ry8y\r",
       ""},
      {"new study over the old", "felkin", FromFelkin("new_study_again"), ""},
      // Up to the experimenter, "Brown" typed into it, down to the command line.
      {"modify the title", "felkin",
       "2y\rTHEOPHYL\r" + Repeat("\x1b[A", 13) + "\x1b[CBrown\r" + Repeat("\x1b[B", 13) + "\ry8y\r",
       ""},
      // Model 1 with weight 1 for both groups: not what the typical study holds.
      {"felkbat", "felkbat", "THEOPHYL\ry1\ry1y1\ry1y", ""},
      // On a results file cut to its first ten records, so that the run changes it.
      {"felkauto", "felkauto", "THEOPHYL\ry", "", 10},
      {"felkspec", "felkspec", "THEOPHYL\ry3\ry29\ry1y 2\ry1y0.0001\ry3y  ", ""},
      {"felktool import --replace", "felktool", "",
       "import new.csv --name THEOPHYL --route oral --replace"},
      {"felktool compute", "felktool", "", "compute THEOPHYL --batch 1/1"},
  };
  return changes;
}

struct Outcome {
  bool killed = false;
  std::string said;  // screen log and standard error
};

Outcome RunChange(const Change& c, const std::string& dir, const std::string& fault) {
  Outcome out;
  if (*c.program == 'f' && std::string(c.program) == "felktool") {
    const std::string command = "cd '" + dir + "' && FELK_FAULT=" + fault + " '" +
                                std::getenv("FELK_BIN_DIR") + "/felktool' " + c.tool_args +
                                " >/dev/null 2>tool.err";
    const int status = std::system(command.c_str());
    out.killed = WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL;
    out.said = ReadFileBytes(dir + "/tool.err");
    return out;
  }
  const ProgramRun run = RunProgram(c.program, dir, c.keys, {"FELK_FAULT=" + fault});
  out.killed = run.signal == SIGKILL;
  out.said = run.stderr_text + (Exists(dir + "/screens.txt") ? ScreenLog(dir) : "");
  return out;
}

// The next program to start: any of them finishes what it finds; felktool show is the quickest.
void StartNextProgram(const std::string& dir) {
  const std::string command = "cd '" + dir + "' && '" + std::string(std::getenv("FELK_BIN_DIR")) +
                              "/felktool' show THEOPHYL >/dev/null 2>next.err";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFileBytes(dir + "/next.err");
}

// The study's own files (the backups are written before a change and are not part of it).
std::map<std::string, std::string> Study(const std::string& dir) {
  std::map<std::string, std::string> study;
  for (const auto& [name, bytes] : StudyFiles(dir)) {
    const std::string upper = Upper(name);
    if (upper == "THEOPHYL.TIT" || upper == "THEOPHYL.INP" || upper == "THEOPHYL.OUT") {
      study[upper] = bytes;
    }
  }
  return study;
}

std::vector<std::string> Leftovers(const std::string& dir) {
  std::vector<std::string> left;
  for (const auto& [name, bytes] : StudyFiles(dir)) {
    if (name.rfind(".felk-", 0) == 0) left.push_back(name);
  }
  return left;
}

// Removes a folder of RunProgram's and the files it keeps beside it.
void RemoveRunDir(const std::string& dir) {
  std::filesystem::remove_all(dir);
  for (const char* beside : {".stdin", ".stderr", ".screens.txt"}) {
    std::filesystem::remove(dir + beside);
  }
}

std::string Fresh(const std::string& name, const Change& c) {
  const std::string dir = FreshDir(name);
  CopyStudyFiles(Prepared(Flow::kTypical).dir, dir);
  WriteBytes(dir + "/new.csv", kCsv);
  if (c.results_cut_to >= 0) {
    const std::string results = dir + "/THEOPHYL.out";
    WriteBytes(results, ReadFileBytes(results).substr(0, c.results_cut_to * 94));
  }
  return dir;
}

TEST(AllOrNothing, EveryFailurePointOfEveryChangeLeavesTheOldStudyOrTheNew) {
  const std::regex names_a_file("cannot (write|replace|open|read|remove) THEOPHYL\\.[A-Za-z]+: ");
  int run_no = 0;
  for (const Change& c : Changes()) {
    const std::string clean = Fresh("aon_clean", c);
    const auto before = Study(clean);
    RunChange(c, clean, "write:999999:EIO");
    const auto after = Study(clean);
    ASSERT_TRUE(before != after) << c.what << " changes nothing";
    for (const char* op : {"write", "fsync", "rename"}) {
      int points = 0;
      for (int n = 1;; ++n) {
        SCOPED_TRACE(std::string(c.what) + ": killed at " + op + " " + std::to_string(n));
        const std::string dir = Fresh("aon_" + std::to_string(run_no++ % 4), c);
        // Nothing runs between a kill and the next start, which finishes a change begun.
        const Outcome o = RunChange(c, dir, std::string(op) + ":" + std::to_string(n) + ":exit");
        StartNextProgram(dir);
        EXPECT_TRUE(Study(dir) == before || Study(dir) == after) << o.said;
        EXPECT_TRUE(Leftovers(dir).empty()) << Leftovers(dir)[0];
        if (!o.killed) break;
        points = n;
      }
      std::cout << c.what << ": " << points << " " << op << " points\n";
      const char* error = std::string(op) == "write" ? "ENOSPC" : "EIO";
      for (int n = 1; n <= points; ++n) {
        SCOPED_TRACE(std::string(c.what) + ": " + op + " " + std::to_string(n) + " fails, " +
                     error);
        const std::string dir = Fresh("aon_" + std::to_string(run_no++ % 4), c);
        const Outcome o =
            RunChange(c, dir, std::string(op) + ":" + std::to_string(n) + ":" + error);
        const auto now = Study(dir);
        EXPECT_TRUE(now == before || now == after) << o.said;
        if (now == before) {
          EXPECT_TRUE(std::regex_search(o.said, names_a_file)) << o.said;
        }
        StartNextProgram(dir);
        EXPECT_TRUE(Study(dir) == before || Study(dir) == after);
        EXPECT_TRUE(Leftovers(dir).empty());
      }
    }
    RemoveRunDir(clean);
  }
  for (int i = 0; i < 4; ++i) RemoveRunDir(FreshDir("aon_" + std::to_string(i)));
}

// Killed between its journal and the renames, a change is finished by the next program, which
// says so on row 25 of its first screen (felktool on standard error).
TEST(AllOrNothing, TheNextProgramSaysWhichStudyItFinished) {
  const Change& import = *std::find_if(Changes().begin(), Changes().end(), [](const Change& c) {
    return std::string(c.what) == "felktool import --replace";
  });
  const char* line = "Study THEOPHYL: the import --replace that was cut short is now complete";
  for (const char* next : {"felk", "felktool"}) {
    SCOPED_TRACE(next);
    // The first rename after the one that put the journal in place (the backups come first).
    std::string dir;
    for (int n = 1; n < 20; ++n) {
      dir = Fresh("aon_said", import);
      ASSERT_TRUE(RunChange(import, dir, "rename:" + std::to_string(n) + ":exit").killed);
      if (Exists(dir + "/.felk-THEOPHYL.journal")) break;
    }
    ASSERT_TRUE(Exists(dir + "/.felk-THEOPHYL.journal"));
    if (std::string(next) == "felk") {
      RunProgram("felk", dir, " 8y\r");
      EXPECT_NE(ScreenLog(dir).find("\n" + std::string(line) + "\n"), std::string::npos)
          << LastSnapshot(dir);
    } else {
      StartNextProgram(dir);
      EXPECT_EQ(ReadFileBytes(dir + "/next.err"), "felktool: " + std::string(line) + "\n");
    }
    EXPECT_TRUE(Leftovers(dir).empty());
    RemoveRunDir(dir);
  }
}

}  // namespace
}  // namespace felk::e2e
