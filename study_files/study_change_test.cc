#include "study_files/study_change.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "platform/fault_injection.h"
#include "platform/files.h"
#include "study_files/results_file.h"
#include "study_files/results_run.h"
#include "testing/scratch_dir.h"

namespace felk {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

Files FolderFiles() {
  Files files;
  for (const auto& entry : fs::directory_iterator(".")) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().filename().string()] = bytes.str();
  }
  return files;
}

void WriteFiles(const Files& files) {
  for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
  for (const auto& [name, bytes] : files) std::ofstream(name, std::ios::binary) << bytes;
}

std::string Names(const Files& files) {
  std::string names;
  for (const auto& [name, bytes] : files)
    names += name + " (" + std::to_string(bytes.size()) + ") ";
  return names;
}

StudyTitle TitleWithGroups(int groups, int subjects) {
  StudyTitle title = BlankStudyTitle();
  title.TitleItems[0].value = "TEST ";
  title.GroupCount = groups;
  for (int g = 0; g < groups; ++g) title.GroupTable[g] = {subjects, 100.0f * (g + 1), 0};
  title.SubjectTotal = groups * subjects;
  return title;
}

// The old study: a title of one group of 2, three data records, a results file.
Files OldStudy() {
  return {{"TEST.TIT", FormatTitleFile(TitleWithGroups(1, 2))},
          {"TEST.INP", std::string(900, '\1')},
          {"TEST.OUT", std::string(94 * 5, '\2')}};
}

// The study after the change: two groups of 2, six records, no results.
Files NewStudy() {
  return {{"TEST.TIT", FormatTitleFile(TitleWithGroups(2, 2))},
          {"TEST.INP", std::string(1800, '\3')}};
}

Status ReplaceStudy() {
  StudyChange change("TEST", "import --replace");
  Status s = change.StageTitle("TEST.TIT", TitleWithGroups(2, 2));
  if (s) s = change.StageDataBytes("TEST.INP", std::string(1800, '\3'));
  change.RemoveResults("TEST.OUT");
  return s ? change.Commit() : s;
}

struct Operation {
  const char* name;
  Files before, after;
  std::function<Status()> run;
};

std::vector<Operation> Operations() {
  Files one_more = OldStudy();
  one_more["TEST.OUT"] = std::string(94 * 5, '\2') + std::string(94, '\0');
  one_more["TEST.OUT"].replace(94 * 5, 2, "\6\0", 2);
  return {
      {"a study replaced", OldStudy(), NewStudy(), ReplaceStudy},
      {"a results record stored", OldStudy(), one_more,
       [] {
         ResultsRecord r;
         return StoreResultsRecordWhole("TEST.OUT", 6, r);
       }},
  };
}

constexpr FaultOp kOps[] = {FaultOp::kWrite, FaultOp::kFsync, FaultOp::kRename};
const char* OpName(FaultOp op) {
  return op == FaultOp::kWrite ? "write" : op == FaultOp::kFsync ? "fsync" : "rename";
}

// Every write, fsync and rename of each operation made to fail in turn, with a full disk and
// with an I/O error: right after the failure, and again after the next start has finished what
// it finds, the study is the old one or the new one, byte for byte, and nothing else is left
// in the folder. A failure that leaves the old study says which file failed.
TEST(StudyChange, EveryFailurePointLeavesTheOldStudyOrTheNew) {
  ScratchDir dir("every_failure_point");
  for (const Operation& op : Operations()) {
    for (FaultOp kind : kOps) {
      WriteFiles(op.before);
      long points = 0;
      {
        FaultSeam count_only({kind, 0, 0});
        ASSERT_TRUE(op.run().ok);
        points = FaultCount(kind);
      }
      ASSERT_EQ(FolderFiles(), op.after) << op.name;
      EXPECT_GT(points, 0) << op.name << " " << OpName(kind);
      std::cout << op.name << ": " << points << " " << OpName(kind) << " points\n";
      for (long n = 1; n <= points; ++n) {
        for (int error : {ENOSPC, EIO}) {
          SCOPED_TRACE(std::string(op.name) + ", " + OpName(kind) + " " + std::to_string(n) +
                       " fails with " + std::strerror(error));
          WriteFiles(op.before);
          Status status;
          {
            FaultSeam seam({kind, n, error});
            status = op.run();
            EXPECT_TRUE(FaultFired());
          }
          Files now = FolderFiles();
          EXPECT_TRUE(now == op.before || now == op.after) << Names(now);
          if (now == op.before) {
            EXPECT_FALSE(status.ok);
            EXPECT_NE(status.message.find("TEST."), std::string::npos) << status.message;
          }
          EXPECT_TRUE(FinishInterruptedChanges().empty());
          now = FolderFiles();
          EXPECT_TRUE(now == op.before || now == op.after) << Names(now);
        }
      }
    }
  }
}

// A journal left by a program that was stopped after writing it: the next start renames the
// new files into place, removes the old results and says so, naming the study.
TEST(StudyChange, AJournalLeftBehindIsFinishedAtTheNextStart) {
  ScratchDir dir("journal_left");
  WriteFiles(OldStudy());
  const std::string temp_title = ".felk-TEST.TIT-999999999-1.tmp";
  const std::string temp_data = ".felk-TEST.INP-999999999-2.tmp";
  std::ofstream(temp_title, std::ios::binary) << NewStudy()["TEST.TIT"];
  std::ofstream(temp_data, std::ios::binary) << NewStudy()["TEST.INP"];
  // The data file was renamed already when the program stopped.
  fs::rename(temp_data, "TEST.INP");
  std::ofstream(".felk-TEST.journal") << "felk study change 1\nstudy TEST\nwhat append\n"
                                      << "rename " << temp_data << " TEST.INP\n"
                                      << "rename " << temp_title << " TEST.TIT\n"
                                      << "remove TEST.OUT\nend\n";
  EXPECT_EQ(FinishInterruptedChanges(),
            std::vector<std::string>{"Study TEST: the append that was cut short is now complete"});
  EXPECT_EQ(FolderFiles(), NewStudy());
}

// A journal the package did not write is never followed: it could rename any file over any
// other. Each names something outside its study's three files.
TEST(StudyChange, AJournalNamingOtherFilesIsNotFollowed) {
  const char* kBadLines[] = {
      "rename .felk-TEST.TIT-999999999-1.tmp ../TEST.TIT",  // outside the folder
      "rename .felk-TEST.TIT-999999999-1.tmp OTHER.TIT",    // another study
      "rename .felk-TEST.TIT-999999999-1.tmp TEST.tio",     // a backup
      "rename SECRET.TXT TEST.TIT",                         // not a file of the package
      "rename .felk-TEST.INP-999999999-1.tmp TEST.TIT",     // the data put over the title
      "remove /etc/TEST.TIT",
      "rename .felk-TEST.TIT-999999999-1.tmp TEST.TIT extra",
  };
  ScratchDir dir("journal_bad");
  for (const char* line : kBadLines) {
    SCOPED_TRACE(line);
    Files files = OldStudy();
    files[".felk-TEST.TIT-999999999-1.tmp"] = "new title";
    files[".felk-TEST.INP-999999999-1.tmp"] = "new data";
    files["SECRET.TXT"] = "secret";
    files[".felk-TEST.journal"] =
        std::string("felk study change 1\nstudy TEST\nwhat append\n") + line + "\nend\n";
    WriteFiles(files);
    const std::vector<std::string> lines = FinishInterruptedChanges();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "Study TEST: an unfinished change cannot be finished, .felk-TEST.journal "
              "is damaged");
    Files now = FolderFiles();
    for (const char* kept : {"TEST.TIT", "TEST.INP", "TEST.OUT", "SECRET.TXT"}) {
      EXPECT_EQ(now[kept], files[kept]) << kept;
    }
  }
}

// Temporary files of a program that has ended are removed; those of a running one are not.
TEST(StudyChange, TemporaryFilesOfEndedProgramsAreRemoved) {
  ScratchDir dir("stale_temp");
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = ".felk-TEST.INP-" + std::to_string(child) + "-17.tmp";
  const std::string live = ".felk-TEST.INP-" + std::to_string(::getppid()) + "-18.tmp";
  const std::string own = ".felk-TEST.TIT-" + std::to_string(::getpid()) + "-19.tmp";
  for (const std::string& name : {dead, live, own, std::string("TEST.INP")}) {
    std::ofstream(name) << "x";
  }
  EXPECT_TRUE(FinishInterruptedChanges().empty());
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(own));
  EXPECT_TRUE(fs::exists("TEST.INP"));
}

TEST(StudyChange, MessagesNameTheFileATemporaryFileStandsFor) {
  EXPECT_EQ(ShownName(".felk-THEOPHYL.inp-123-4567.tmp"), "THEOPHYL.inp");
  EXPECT_EQ(ShownName("dir/.felk-A-B.OUT-1-2.tmp"), "dir/A-B.OUT");
  EXPECT_EQ(ShownName(".felk-x-1.tmp"), ".felk-x-1.tmp");
  EXPECT_EQ(ShownName("THEOPHYL.inp"), "THEOPHYL.inp");
}

}  // namespace
}  // namespace felk
