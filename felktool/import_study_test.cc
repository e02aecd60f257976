/*
 * Runs the tool in-process through RunTool on small CSV files and judges it by three things: the
 * returned status, the text on the two streams, and the study files read back with ReadTitle and
 * DataFile. In these tests status 0 is success, 1 a refusal that depends on the input or on the
 * files present, and 2 a wrong command line. File names are relative, so a test builds on what its
 * own earlier runs left behind, and the order of the runs inside a test matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "data_entry/data_entry.h"
#include "testing/scratch_dir.h"
#include "testing/test_console.h"
#include "study_files/study_files.h"
#include "felktool/tool_main.h"

namespace felk::tool {
namespace {

namespace fs = std::filesystem;

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory is made here and dropped in TearDown, so it lasts for one test and bears that
    // test's name.
    dir_.emplace(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { dir_.reset(); }

  int Run(std::vector<std::string> args) {
    // Both streams are emptied first, so a later find() sees the text of the latest run only and
    // cannot match a message left by an earlier one.
    out_.str("");
    err_.str("");
    return RunTool(args, out_, err_);
  }
  static void WriteFile(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next Run. Binary mode keeps the line ends as given, and writing a std::string keeps NUL
    // bytes inside it.
    std::ofstream(name, std::ios::binary) << text;
  }

  std::ostringstream out_, err_;
  std::optional<ScratchDir> dir_;
};

// Two groups: group 2 has two subjects whose common times give the mean; group 1 gives its
// mean by MEAN rows. Rows are out of time order.
constexpr const char kStudyCsv[] =
    "id,Group,TIME,conc,dose\n"
    "A,2,1,8,200\nA,2,0.5,10,200\nA,2,2,6,200\nA,2,4,3,200\n"
    "B,2,0.5,12,200\nB,2,1,10,200\nB,2,2,8,200\nB,2,6,1,200\n"
    "mean,1,0.5,5,100\nmean,1,1,4,100\nmean,1,2,3,100\n"
    "C,1,0.5,6,100\nC,1,1,5,100\nC,1,2,2,100\n";

TEST_F(ToolTest, ImportWritesTheStudyAsDataEntryWould) {
  WriteFile("in.csv", kStudyCsv);
  ASSERT_EQ(Run({"import", "in.csv", "--name", "THEO", "--route", "iv", "--drug", "Theophylline"}),
            0)
      << err_.str();
  StudyTitle title;
  ASSERT_TRUE(ReadTitle("THEO.TIT", title).ok);
  // Title values are stored with a trailing space, which a comparison has to include.
  EXPECT_EQ(title.TitleItems[0].value, "Theophylline ");
  EXPECT_EQ(title.TitleItems[7].value, "mg/L ");
  EXPECT_EQ(title.TitleItems[9].value, "h ");
  EXPECT_EQ(title.RouteName, " i.v. Injection ");
  ASSERT_EQ(title.GroupCount, 2);
  // Only C counts here: the MEAN rows of group 1 are its mean record, not a subject.
  EXPECT_EQ(title.GroupTable[0].SubjectCount, 1);
  EXPECT_EQ(title.GroupTable[1].SubjectCount, 2);
  EXPECT_FLOAT_EQ(title.GroupTable[1].Dose, 200);

  DataFile data;
  ASSERT_TRUE(data.Open("THEO.INP").ok);
  // Two mean records come first, one per group, then the three subjects: C is record 3, A is 4 and
  // B is 5.
  EXPECT_EQ(data.RecordCount(), 5);
  CtRecord mean2;
  ASSERT_TRUE(data.Read(2, mean2).ok);
  // Times shared by A and B: 0.5, 1, 2.
  ASSERT_EQ(mean2.PairCount, 3);
  EXPECT_FLOAT_EQ(mean2.Times[0], 0.5f);
  // At 0.5 h the mean is (10 + 12) / 2 = 11, and at 2 h it is (6 + 8) / 2 = 7. The samples at 4 h
  // (A only) and 6 h (B only) enter no mean point.
  EXPECT_FLOAT_EQ(mean2.Concentrations[0], 11);
  EXPECT_FLOAT_EQ(mean2.Concentrations[2], 7);
  EXPECT_EQ(mean2.GroupNo, 2);
  EXPECT_EQ(mean2.GroupSubjectCount, 2);
  CtRecord a;
  ASSERT_TRUE(data.Read(4, a).ok);  // subject 1 of group 2, sorted by time
  EXPECT_EQ(a.DataNo, 4);
  EXPECT_EQ(a.PairCount, 4);
  EXPECT_FLOAT_EQ(a.Times[0], 0.5f);
  // The 8 taken at 1 h is the first row of A in the file; sorting puts it second, after the 10 at
  // 0.5 h.
  EXPECT_FLOAT_EQ(a.Concentrations[1], 8);
  EXPECT_FLOAT_EQ(a.Dose, 200);

  ASSERT_EQ(Run({"show", "THEO"}), 0);
  EXPECT_NE(out_.str().find("Theophylline"), std::string::npos);

  // The data-entry program opens the imported study: its title form shows the values.
  const ScriptRun entry = RunScripted(RunDataEntry, "felkin", "2y\rTHEO\r");
  EXPECT_EQ(entry.status, 3);
  EXPECT_NE(entry.LastSnapshot().find("Theophylline"), std::string::npos) << entry.LastSnapshot();
  EXPECT_NE(entry.LastSnapshot().find("mg/L"), std::string::npos);
}

TEST_F(ToolTest, RefusalsNameTheLineAndWriteNothing) {
  struct Case {
    std::string csv;
    const char* route;
    const char* message;
  };
  std::string eleven = "id,group,time,conc,dose\n";
  for (int g = 1; g <= 11; ++g) {
    for (int t = 1; t <= 3; ++t) {
      eleven += "S" + std::to_string(g) + "," + std::to_string(g) + "," + std::to_string(t) +
                ",1,10\n";
    }
  }
  std::string thirty_one = "id,time,conc,dose\n";
  for (int t = 1; t <= 31; ++t) thirty_one += "S," + std::to_string(t) + ",1,10\n";
  // One subject more than the data records of one group can number.
  std::string too_many = "id,time,conc,dose\n";
  // With the group's mean record these subjects would need 16380 records. Each has the same three
  // times, so the rule of three shared times is met and the count alone causes the refusal.
  for (int j = 0; j < 16379; ++j) {
    for (int t = 1; t <= 3; ++t) too_many += "S" + std::to_string(j) + "," + std::to_string(t) + ",1,10\n";
  }
  // Number fields are held to plain decimal notation: hexadecimal and nan, which strtod would
  // take, are "not a number", while inf and 1e39, above the largest float of about 3.4e38, are
  // "out of range". The NUL case is joined from a std::string because a plain literal would end at
  // the NUL; a reader that stopped there would take 8 as the concentration. In the shared-times
  // case S has 1 and 2, T has 1 and 3, so they share just one time.
  const Case cases[] = {
      {too_many, "iv", "16379 subjects in 1 group(s) are more than a study's data records can number"},
      {eleven, "iv", "line 32: more than 10 dosage groups"},
      {thirty_one, "iv", "line 32: subject S has more than 30 points"},
      {"id,time,conc,dose\nS,-1,2,10\n", "iv", "line 2: negative time"},
      {"id,time,conc,dose\nS,1,-2,10\n", "iv", "line 2: negative concentration"},
      {"id,time,conc,dose\nS,1,x2,10\n", "iv", "line 2: CONC is not a number: \"x2\""},
      {"id,time,dose\nS,1,10\n", "iv", "line 1: missing column CONC (or DV)"},
      {"id,time,conc,dose\nS,1,2,10\n", "infusion", "line 1: missing column TINF"},
      {"id,time,conc,dose\nS,1,2,10\nS,2,1,10\nT,1,2,10\nT,3,1,10\n", "iv",
       "group 1: its subjects share fewer than 3 sampling times"},
      {"id,time,conc,dose\nS,1,2,10\nS,2,1,20\n", "iv", "line 3: the dose of subject S differs from line 2"},
      {"id,time,conc,dose\nS,1,2,10\nS,2,1,10\nS,1,3,10\n", "iv",
       "line 4: subject S has time 1 twice (lines 2 and 4)"},
      {"id,time,conc,dose\nS,0x10,2,10\n", "iv", "line 2: TIME is not a number: \"0x10\""},
      {"id,time,conc,dose\nS,1,inf,10\n", "iv", "line 2: CONC is out of range: \"inf\""},
      {"id,time,conc,dose\nS,1e39,2,10\n", "iv", "line 2: TIME is out of range: \"1e39\""},
      {"id,time,conc,dose\nS,1,nan,10\n", "iv", "line 2: CONC is not a number: \"nan\""},
      {std::string("id,time,conc,dose\nS,1,2,10\nS,2,8") + '\0' + "99,10\n", "iv",
       "line 3: a NUL byte in the file"},
      {"id,time,conc\nS,1,2\n", "iv", "line 1: missing column DOSE (or AMT); give --dose D"},
      {"id,time,conc,dose\nS,1,NA,10\nS,2,.,10\n", "iv", "subject S has no concentrations left"},
  };
  // All cases use the study name BAD in one directory. This works only while each refusal leaves
  // no file, as a leftover would turn the next message into "already exists".
  for (const Case& k : cases) {
    WriteFile("in.csv", k.csv);
    EXPECT_EQ(Run({"import", "in.csv", "--name", "BAD", "--route", k.route}), 1) << k.message;
    EXPECT_NE(err_.str().find(k.message), std::string::npos) << err_.str();
    EXPECT_FALSE(fs::exists("BAD.TIT") || fs::exists("BAD.INP") || fs::exists("BAD.IDS")) << k.message;
  }
}

TEST_F(ToolTest, ExistingStudyIsKeptUnlessReplacedWithBackups) {
  WriteFile("in.csv", kStudyCsv);
  ASSERT_EQ(Run({"import", "in.csv", "--name", "THEO", "--route", "iv"}), 0);
  // The content does not matter; the size of 94 bytes is what identifies the backup further down.
  WriteFile("THEO.OUT", std::string(94, '\1'));
  std::ifstream before_in("THEO.INP", std::ios::binary);
  // The bytes are taken before the refused import, so comparing them with the backup later also
  // shows that the refusal left the data file unchanged.
  const std::string before((std::istreambuf_iterator<char>(before_in)), {});
  EXPECT_EQ(Run({"import", "in.csv", "--name", "THEO", "--route", "oral"}), 1);
  EXPECT_NE(err_.str().find("already exists"), std::string::npos);
  ASSERT_EQ(Run({"import", "in.csv", "--name", "THEO", "--route", "oral", "--replace"}), 0);
  // A backup keeps the base name and ends its lower-case extension in "o": INP becomes ino, TIT
  // becomes tio and OUT becomes ouo.
  std::ifstream backup_in("THEO.ino", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(backup_in)), {}), before);
  EXPECT_TRUE(fs::exists("THEO.tio"));
  EXPECT_EQ(fs::file_size("THEO.ouo"), 94u);
  // Results computed from the old data must not stay beside the new data, so the results file is
  // moved away although the import writes no new one.
  EXPECT_FALSE(fs::exists("THEO.OUT"));
  StudyTitle title;
  ASSERT_TRUE(ReadTitle("THEO.TIT", title).ok);
  // The first import was iv, so the oral code shows that the title was replaced too.
  EXPECT_EQ(title.RouteCode, 2);
}

TEST_F(ToolTest, SdtmFileTakesDoseAndGroupFromOptions) {
  WriteFile("pc.csv",
            "STUDYID,USUBJID,PCTESTCD,PCSTRESN,PCELTM,ARM\n"
            "X,001,DRUG,4.5,PT30M,LOW\nX,001,DRUG,3.5,PT1H,LOW\nX,001,DRUG,1.25,PT2H30M,LOW\n"
            "X,002,DRUG,5,PT30M,LOW\nX,002,DRUG,3,PT1H,LOW\nX,002,DRUG,1.75,PT2H30M,LOW\n");
  // The file has no dose column, so the first run must fail and name the option that supplies the
  // dose.
  EXPECT_EQ(Run({"import", "pc.csv", "--name", "PC", "--route", "oral"}), 1);
  EXPECT_NE(err_.str().find("--dose"), std::string::npos);
  ASSERT_EQ(Run({"import", "pc.csv", "--name", "PC", "--route", "oral", "--dose", "50"}), 0)
      << err_.str();
  DataFile data;
  ASSERT_TRUE(data.Open("PC.INP").ok);
  CtRecord mean;
  ASSERT_TRUE(data.Read(1, mean).ok);
  ASSERT_EQ(mean.PairCount, 3);
  // PT2H30M is 2.5 h, and the mean there is (1.25 + 1.75) / 2 = 1.5.
  EXPECT_FLOAT_EQ(mean.Times[2], 2.5f);
  EXPECT_FLOAT_EQ(mean.Concentrations[2], 1.5f);
  EXPECT_FLOAT_EQ(mean.Dose, 50);

  // Durations get the checks of times.
  const struct {
    const char* duration;
    const char* message;
  } bad[] = {{"PTnanH", "line 2: TIME is not a number: \"PTnanH\""},
             {"PTinfH", "line 2: TIME is out of range: \"PTinfH\""},
             {"PT1e39H", "line 2: TIME is out of range: \"PT1e39H\""},
             {"PT0x10H", "line 2: TIME is not a number: \"PT0x10H\""}};
  for (const auto& b : bad) {
    WriteFile("bad.csv", std::string("USUBJID,PCSTRESN,PCELTM\n001,4,") + b.duration + "\n001,3,PT2H\n");
    EXPECT_EQ(Run({"import", "bad.csv", "--name", "BADPC", "--route", "oral", "--dose", "5"}), 1);
    EXPECT_NE(err_.str().find(b.message), std::string::npos) << err_.str();
    EXPECT_FALSE(fs::exists("BADPC.INP"));
  }
}

TEST_F(ToolTest, DialectsDosesAndNominalTimes) {
  // Tabs with decimal commas, no DOSE column: --dose gives it.
  WriteFile("tab.csv", "ID\tTIME\tCONC\nA\t0,5\t4,5\nA\t1\t3,5\nA\t2\t1,25\n");
  EXPECT_EQ(Run({"import", "tab.csv", "--name", "TAB", "--route", "oral"}), 1);
  EXPECT_NE(err_.str().find("give --dose D"), std::string::npos) << err_.str();
  ASSERT_EQ(Run({"import", "tab.csv", "--name", "TAB", "--route", "oral", "--dose", "50"}), 0) << err_.str();
  DataFile data;
  ASSERT_TRUE(data.OpenForReading("TAB.INP").ok);
  CtRecord a;
  // Record 1 is the group's mean even with a single subject, so A is record 2.
  ASSERT_TRUE(data.Read(2, a).ok);
  EXPECT_FLOAT_EQ(a.Times[0], 0.5f);
  EXPECT_FLOAT_EQ(a.Concentrations[2], 1.25f);
  EXPECT_FLOAT_EQ(a.Dose, 50);
  WriteFile("dose.csv", "id,time,conc,dose\nA,1,2,10\nA,2,1,10\nA,3,.5,10\n");
  // A dose given both ways is refused rather than one silently winning. The status is 1, not 2,
  // because the conflict depends on the file's columns.
  EXPECT_EQ(Run({"import", "dose.csv", "--name", "TWO", "--route", "oral", "--dose", "5"}), 1);
  EXPECT_NE(err_.str().find("--dose is for a file without a DOSE column"), std::string::npos);

  // Actual times: no shared times; with as many samples each, the mean pairs them by order
  // and says so. A subject with more samples than nominal times is refused with its times.
  WriteFile("actual.csv",
            "id,time,conc,dose\nA,0.5,4,10\nA,1.1,3,10\nA,2.1,1,10\n"
            "B,0.45,6,20\nB,0.95,4,20\nB,2.05,2,20\n");
  ASSERT_EQ(Run({"import", "actual.csv", "--name", "PAIRED", "--route", "oral"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("group 1: no nominal times given; its mean record pairs the subjects'"
                            " samples by order, at the mean of their actual times"),
            std::string::npos)
      << out_.str();
  // The refused run must leave no ACT files, since the next import uses the same name without
  // --replace.
  EXPECT_EQ(Run({"import", "actual.csv", "--name", "ACT", "--route", "oral", "--nominal-times", "0.5,2"}), 1);
  EXPECT_NE(err_.str().find("subject A has 3 samples for 2 nominal times (its times: 0.5, 1.1, 2.1)"),
            std::string::npos)
      << err_.str();
  ASSERT_EQ(Run({"import", "actual.csv", "--name", "ACT", "--route", "oral", "--nominal-times", "0.5,1,2"}), 0)
      << err_.str();
  EXPECT_NE(out_.str().find("group 1: the doses differ (10 to 20); its mean record has their mean 15"),
            std::string::npos);
  DataFile act;
  ASSERT_TRUE(act.OpenForReading("ACT.INP").ok);
  CtRecord mean, b;
  ASSERT_TRUE(act.Read(1, mean).ok);
  ASSERT_TRUE(act.Read(3, b).ok);
  // A's 4 at 0.5 h and B's 6 at 0.45 h both belong to nominal 0.5, giving a mean of 5.
  EXPECT_FLOAT_EQ(mean.Concentrations[0], 5);
  // The mean record takes the nominal time 1, not 1.025, the mean of the actual times 1.1 and
  // 0.95.
  EXPECT_FLOAT_EQ(mean.Times[1], 1);
  EXPECT_FLOAT_EQ(mean.Dose, 15);
  EXPECT_FLOAT_EQ(b.Times[0], 0.45f);  // the subject keeps its actual times
  EXPECT_FLOAT_EQ(b.Dose, 20);
  // Repeated, non-numeric, negative and empty lists are all usage errors. ACT exists by now, which
  // alone would give status 1, so the 2 shows that the options are judged first.
  for (const char* bad : {"0.5,0.5", "1,x", "-1,2", ""}) {
    EXPECT_EQ(Run({"import", "actual.csv", "--name", "ACT", "--route", "oral", "--nominal-times", bad}), 2) << bad;
  }
  EXPECT_EQ(Run({"import", "actual.csv", "--name", "ACT", "--route", "oral", "--blq", "later=0"}), 2);
  EXPECT_EQ(Run({"import", "actual.csv", "--name", "ACT", "--route", "oral", "--lloq", "0"}), 2);
}

TEST_F(ToolTest, UsageAndHelp) {
  EXPECT_EQ(Run({}), 2);
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out_.str().find("import"), std::string::npos);
  for (const char* command : {"import", "compute", "export", "summary", "show"}) {
    EXPECT_EQ(Run({command, "--help"}), 0);
    EXPECT_NE(out_.str().find(std::string("usage: felktool ") + command), std::string::npos);
  }
  // This test writes no in.csv, so status 2 shows that the name and the route are checked before
  // the input is opened. A name with a path in it could place the study outside the current
  // folder.
  EXPECT_EQ(Run({"import", "in.csv", "--name", "../x", "--route", "iv"}), 2);
  EXPECT_EQ(Run({"import", "in.csv", "--name", "A", "--route", "nasal"}), 2);
  EXPECT_EQ(Run({"frobnicate"}), 2);
}

}  // namespace
}  // namespace felk::tool
