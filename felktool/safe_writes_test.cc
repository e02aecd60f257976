// What felktool writes, against links planted in its way, failing disks and changes that
// other programs left unfinished: every output lands whole or leaves the old file, and the
// results are replaced once per computation.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fault_injection.h"
#include "testing/file_bytes.h"
#include "testing/scratch_dir.h"
#include "felktool/tool_main.h"

namespace felk::tool {
namespace {

namespace fs = std::filesystem;

// One i.v. group of three subjects.
constexpr const char kCsv[] =
    "ID,TIME,CONC,DOSE\n"
    "A,0.5,9.1,100\nA,1,7.9,100\nA,2,6.2,100\nA,4,3.9,100\nA,8,1.6,100\nA,12,0.7,100\n"
    "B,0.5,8.2,100\nB,1,7.4,100\nB,2,5.5,100\nB,4,3.3,100\nB,8,1.4,100\nB,12,0.5,100\n"
    "C,0.5,10.3,100\nC,1,8.8,100\nC,2,6.9,100\nC,4,4.4,100\nC,8,1.9,100\nC,12,0.8,100\n";

// Replaces the whole file. The temporary stream closes at the end of the statement, so the bytes
// are on hand for the next command or check; binary mode keeps them exactly as given.
void Write(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

// Counts names directly in the folder, dot files, links and subfolders included. A staged file or
// journal left behind therefore changes the count even though its name starts with a dot.
int FilesIn(const std::string& dir) {
  return static_cast<int>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Starts each test from study S, imported and computed, so that S.OUT exists before the test
// touches anything. Tests drive the tool in process through Run and read its messages from err_.
class SafeWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    Write("in.csv", kCsv);
    ASSERT_EQ(Run({"import", "in.csv", "--name", "S", "--route", "iv"}), 0) << err_.str();
    // The batch choice 1/1 matters: AComputeReplacesTheResultsOnceOrNotAtAll computes with 2/1 and
    // needs results that differ from these.
    ASSERT_EQ(Run({"compute", "S", "--auto", "--batch", "1/1"}), 0) << err_.str();
  }
  // Both streams are emptied first, so out_ and err_ hold the text of the last command alone and
  // can be compared whole.
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunTool(args, out_, err_);
  }
  ScratchDir dir_{"safe_writes"};
  std::ostringstream out_, err_;
};

// Each case plants links to one victim file at the output's name and at that name plus .tmp, then
// runs the command. It must succeed, put a real file in place of the first link and leave the
// victim's bytes alone.
TEST_F(SafeWrites, EveryOutputGoesAnywhereAskedAndNeverThroughALink) {
  Write("victim", "precious");
  const std::string outside = fs::absolute("elsewhere").string();
  fs::create_directory(outside);
  const struct {
    std::vector<std::string> args;
    std::string file;
  } cases[] = {
      {{"report", "S"}, "S.html"},
      {{"report", "S", "--output", outside + "/r.html"}, outside + "/r.html"},
      {{"plot", "S", "--record", "13", "--kind", "log", "--output", outside + "/p.svg"},
       outside + "/p.svg"},
      {{"plot", "S", "--record", "13", "--kind", "curve", "--output", "p.png"}, "p.png"},
      {{"export", "S", "--output", outside + "/e.csv"}, outside + "/e.csv"},
      {{"summary", "S", "--output", outside + "/s.txt"}, outside + "/s.txt"},
  };
  for (const auto& c : cases) {
    // A link at the target and one at the name a careless writer would stage it under.
    fs::create_symlink(fs::absolute("victim"), c.file);
    // Left in place while the command runs: opening this name for writing in the ordinary way
    // would follow the link and overwrite the victim.
    fs::create_symlink(fs::absolute("victim"), c.file + ".tmp");
    ASSERT_EQ(Run(c.args), 0) << c.args[0] << ": " << err_.str();
    EXPECT_FALSE(fs::is_symlink(c.file)) << c.file;
    // The victim holds 8 bytes, so a size above 100 shows that the output itself is at this name.
    EXPECT_GT(fs::file_size(c.file), 100u) << c.file;
    EXPECT_EQ(ReadFileBytes("victim"), "precious") << c.file;
    // Removes the link, not the victim it points to; otherwise the count of the outside folder
    // below would include the planted links.
    fs::remove(c.file + ".tmp");
  }
  // Four of the six cases write into this folder. A fifth name would be a staged file left behind.
  EXPECT_EQ(FilesIn(outside), 4);
  // A missing folder is an error with status 1; the command does not create it.
  ASSERT_EQ(Run({"report", "S", "--output", "no/such/r.html"}), 1);
  EXPECT_EQ(err_.str(), "felktool: cannot write no/such/r.html: the folder no/such does not exist\n");
}

// Three cases name a study that does not exist and run with an empty fault plan; the other three
// fail the first write, sync or rename of a sound command. Either way the status is 1, the old
// bytes stay and no extra file remains.
TEST_F(SafeWrites, AFailedCommandLeavesTheOldOutputAsItWas) {
  const struct {
    std::vector<std::string> args;
    FaultPlan fault;
    std::string message;
  } cases[] = {
      {{"export", "NOSUCH", "--output", "keep.txt"}, {}, "felktool: File not found: NOSUCH.TIT\n"},
      {{"summary", "NOSUCH", "--output", "keep.txt"},
       {},
       "felktool: cannot open NOSUCH.TIT: No such file or directory\n"},
      {{"report", "NOSUCH", "--output", "keep.txt"}, {}, "felktool: File not found: NOSUCH.TIT\n"},
      {{"export", "S", "--output", "keep.txt"},
       {FaultOp::kWrite, 1, ENOSPC},
       "felktool: cannot write keep.txt: No space left on device\n"},
      {{"report", "S", "--output", "keep.txt"},
       {FaultOp::kFsync, 1, EIO},
       "felktool: cannot write keep.txt: Input/output error\n"},
      {{"plot", "S", "--record", "13", "--kind", "log", "--output", "keep.txt", "--format", "svg"},
       {FaultOp::kRename, 1, ENOSPC},
       "felktool: cannot write keep.txt: No space left on device\n"},
  };
  for (const auto& c : cases) {
    Write("keep.txt", "old output");
    // Taken after keep.txt is written, so the count already includes it and must be the same after
    // the failure.
    const int before = FilesIn(".");
    int status = 0;
    {
      // The inner block ends the seam before the checks read files and before the next case writes
      // keep.txt, so the fault can hit nothing but the command.
      FaultSeam seam(c.fault);
      status = Run(c.args);
    }
    EXPECT_EQ(status, 1) << c.args[0];
    const std::string err = err_.str();
    // Compares just the end of the error text, which lets other messages come before it. The size
    // test comes first because the unsigned subtraction would wrap for a shorter text.
    EXPECT_TRUE(err.size() >= c.message.size() &&
                err.compare(err.size() - c.message.size(), c.message.size(), c.message) == 0)
        << err;
    EXPECT_EQ(ReadFileBytes("keep.txt"), "old output") << c.args[0];
    EXPECT_EQ(FilesIn("."), before) << c.args[0];
  }
}

// First counts the renames and writes of a computation that succeeds, then repeats it with each
// write, sync and rename failing in turn. The comparison by bytes relies on the same command
// giving the same results each time.
TEST_F(SafeWrites, AComputeReplacesTheResultsOnceOrNotAtAll) {
  const std::string old_results = ReadFileBytes("S.OUT");
  {
    // An empty plan fails nothing; the seam is here for its counts.
    FaultSeam counting({});
    ASSERT_EQ(Run({"compute", "S", "--auto", "--batch", "2/1"}), 0) << err_.str();
    EXPECT_EQ(FaultCount(FaultOp::kRename), 1);
    // Both computations build the new results in memory: the file is written in one go.
    EXPECT_EQ(FaultCount(FaultOp::kWrite), 1);
  }
  const std::string new_results = ReadFileBytes("S.OUT");
  // If old and new results were equal, the loop below could not tell a replaced file from an
  // untouched one.
  ASSERT_NE(new_results, old_results);
  const int files = FilesIn(".");
  // Whichever write or rename fails, the results are the old ones or the new ones whole.
  for (FaultOp op : {FaultOp::kWrite, FaultOp::kFsync, FaultOp::kRename}) {
    // Moves the fault one call further each round until the command ends without reaching it. With
    // the one rename counted above, round 1 fires and round 2 does not, which ends the loop for
    // renames; 40 is just an upper limit.
    for (long nth = 1; nth <= 40; ++nth) {
      // An earlier round may have put the new results in place, so the old ones are restored
      // before each run.
      Write("S.OUT", old_results);
      int status = 0;
      bool fired = false;
      {
        FaultSeam seam({op, nth, ENOSPC});
        status = Run({"compute", "S", "--auto", "--batch", "2/1"});
        fired = FaultFired();
      }
      const std::string now = ReadFileBytes("S.OUT");
      const std::string where = "fault " + std::to_string(static_cast<int>(op)) + ":" +
                                std::to_string(nth);
      // A failure after the rename (the folder's sync) cannot undo it and is no failure.
      EXPECT_EQ(now, status == 0 ? new_results : old_results) << where;
      // The round without a fault has had its results checked above, as a success that must show
      // the new ones.
      if (!fired) break;
      EXPECT_EQ(FilesIn("."), files) << where;
    }
  }
}

// A change that its program could not finish: its new data file waits beside the study and
// the journal names it. The journal gives process 1, which always runs: the lock on the
// journal, not the process number, tells whether the writer is still at work.
class InterruptedImport : public SafeWrites {
 protected:
  // The base SetUp must run first: it makes the S.INP and S.OUT whose bytes are kept here.
  void SetUp() override {
    SafeWrites::SetUp();
    old_data_ = ReadFileBytes("S.INP");
    old_results_ = ReadFileBytes("S.OUT");
    new_data_ = old_data_.substr(0, old_data_.size() - 300);  // the last subject gone
    Plant();
  }
  // Puts the interrupted state back in full: old data, old results, the staged file and the
  // journal. A command that finishes the change uses these up, so a test that runs several
  // commands calls this before each.
  void Plant() {
    Write("S.INP", old_data_);
    Write("S.OUT", old_results_);
    Write(".felk-S.INP-1-42.tmp", new_data_);
    Write(".felk-S.journal", "felk study change 1\nstudy S\nwhat import --replace\n"
                             "rename .felk-S.INP-1-42.tmp S.INP\nremove S.OUT\nend\n");
  }
  std::string old_data_, old_results_, new_data_;
};

// The exit status is not checked: finishing the change removes S.OUT, so a command that needs
// results may rightly fail afterwards. What counts is the message, the new data in place, and the
// journal and staged file gone.
TEST_F(InterruptedImport, EveryCommandFinishesItBeforeReadingTheStudy) {
  const std::vector<std::vector<std::string>> commands = {
      {"summary", "S"}, {"report", "S"}, {"plot", "S", "--record", "1", "--kind", "lambdaz",
                                          "--output", "p.svg"},
      {"export", "S"},  {"show", "S"},   {"compute", "S", "--auto"}};
  for (const auto& args : commands) {
    Plant();
    Run(args);
    EXPECT_NE(err_.str().find("felktool: Study S: the import --replace that was cut short is now "
                              "complete\n"),
              std::string::npos)
        << args[0] << ": " << err_.str();
    EXPECT_EQ(ReadFileBytes("S.INP"), new_data_) << args[0];
    EXPECT_FALSE(fs::exists(".felk-S.journal")) << args[0];
    EXPECT_FALSE(fs::exists(".felk-S.INP-1-42.tmp")) << args[0];
  }
}

// The journal's what line is empty here, so the message falls back to "the change" where it would
// otherwise name the import; the rename is carried out all the same.
TEST_F(InterruptedImport, AJournalThatDoesNotSayWhatItIsIsStillFinished) {
  Write(".felk-S.journal", "felk study change 1\nstudy S\nwhat\n"
                           "rename .felk-S.INP-1-42.tmp S.INP\nend\n");
  Run({"show", "S"});
  EXPECT_NE(err_.str().find("felktool: Study S: the change that was cut short is now complete\n"),
            std::string::npos)
      << err_.str();
  EXPECT_EQ(ReadFileBytes("S.INP"), new_data_);
}

// Renaming the link into place would make S.INP point to a file outside the study. The whole
// change is refused, so the old results stay too, although the journal also asks for their
// removal.
TEST_F(InterruptedImport, ALinkNamedAsItsNewFileIsNeverPutInPlace) {
  Write("victim", "outside data");
  fs::remove(".felk-S.INP-1-42.tmp");
  fs::create_symlink(fs::absolute("victim"), ".felk-S.INP-1-42.tmp");
  Run({"show", "S"});
  EXPECT_NE(err_.str().find("felktool: Study S: the unfinished import --replace cannot be "
                            "finished: .felk-S.INP-1-42.tmp is not a file this package wrote\n"),
            std::string::npos)
      << err_.str();
  EXPECT_EQ(ReadFileBytes("S.INP"), old_data_);
  EXPECT_EQ(ReadFileBytes("S.OUT"), old_results_);
  EXPECT_EQ(ReadFileBytes("victim"), "outside data");
}

// A flock lock belongs to the open file, not to the process, so the lock taken here also stands
// against the command run in this same process. It is released after Run returns, so a command
// that waited for it would hang.
TEST_F(InterruptedImport, OneStillBeingMadeIsReportedAndLeftAlone) {
  const int held = ::open(".felk-S.journal", O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  Run({"show", "S"});
  ::close(held);
  EXPECT_NE(err_.str().find("felktool: Study S: another program is making its import --replace "
                            "now; it is left to finish it\n"),
            std::string::npos)
      << err_.str();
  // The old data and the staged file are both still there, so the program holding the lock could
  // go on with its rename.
  EXPECT_EQ(ReadFileBytes("S.INP"), old_data_);
  EXPECT_TRUE(fs::exists(".felk-S.INP-1-42.tmp"));
}

}  // namespace
}  // namespace felk::tool
