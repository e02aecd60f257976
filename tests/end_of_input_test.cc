// The keys of a whole session cut short at every kind of prompt of every program: the program
// that waits must end with status 3 and "felk: input ended", and the study files must be as
// the last completed step left them, byte for byte, never half-written.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/prepared_study.h"

namespace felk::e2e {
namespace {

// One expected file: the first `records` records (or the whole file, -1) of file `name` as
// the complete flow `from` left it, or the `literal` bytes.
struct Want {
  Flow from;
  const char* name;
  int records = -1;
  const char* literal = nullptr;
};

struct Cut {
  const char* where;    // the program and the prompt that waits when the keys run out
  const char* shows;    // a text of the last snapshot there ("graphics": a plot is shown)
  Flow flow;            // whose key file is cut
  const char* through;  // the keys end after this text ...
  int occurrence;       // ... at its n-th occurrence (0: no keys at all)
  std::vector<Want> files;
};

constexpr Flow T = Flow::kTypical;
constexpr Flow S = Flow::kSimplified;
constexpr Flow P = Flow::kSpecified;
constexpr Flow D = Flow::kModifyDelete;
constexpr Flow O = Flow::kOutputScreens;

const Want kFlag{T, "SIMPLE"};
const Want kTitle{T, "THEOPHYL.tit"};
const Want kData{T, "THEOPHYL.inp"};
const Want kMeanResults{T, "THEOPHYL.out", 20};  // auto computation: fits 1-18, moments 19-20
const Want kResults{T, "THEOPHYL.out"};          // and batch: subjects 21-28
const std::vector<Want> kTypicalDone = {kFlag, kTitle, kData, kResults};
const std::vector<Want> kTypicalBackups = {
    kFlag, kTitle, kData, kResults, {D, "THEOPHYL.tio"}, {D, "THEOPHYL.ino"}, {D, "THEOPHYL.ouo"}};

// The simplified sequence runs with the flag 1; the complete flow ends with option 1 (0).
const Want kSimpleFlag{S, "SIMPLE", -1, "1\r\n"};
const std::vector<Want> kSimpleDone = {
    kSimpleFlag, {S, "SIMPLE.tit"}, {S, "SIMPLE.inp"}, {S, "SIMPLE.OUT"}};


// clang-format off
const std::vector<Cut> kCuts = {
    // felk
    {"felk title screen key", "Press [ANY KEY] to Continue", T, "", 0, {}},
    {"felk main menu key", "Please Select the Option ( 1-8 ) :", T, " ", 1, {}},
    {"felk confirmation line", "Option  1 , are you sure (y/n)", T, " 1", 1, {}},
    {"felk confirmation line, half typed", "Option  1 , are you sure (y/n) y", T, " 1y", 1, {}},
    // felkin, a new study: it lands whole when its last record is typed, or not at all
    {"felkin INPUT MENU key", "Please Select the Option (1-8):", T, " 1y\r", 1, {kFlag}},
    {"felkin menu confirmation line", "Option 1, Are You Sure (y/n)", T, " 1y\r1", 1, {kFlag}},
    {"felkin title form, first field", "Drug or File Name", T, " 1y\r1y\r", 1, {kFlag}},
    {"felkin title form, half typed value", "THEOPHYL", T, "THEOPHYL", 1, {kFlag}},
    {"felkin title form command line", "MODIFY: key", T, "mg\r", 1, {kFlag}},
    {"felkin title form Are You Sure key", "Are You Sure (y/n)", T, "mg\r\r", 1, {kFlag}},
    {"felkin route key", "PLEASE SELECT THE ROUTE OF ADMINISTRATION:", T, "mg\r\ry", 1, {kFlag}},
    {"felkin route confirmation line", "Option 1, are you sure (y/n)y", T, "mg\r\ry1y", 1, {kFlag}},
    {"felkin number of groups line", "Number of Dosage Groups in i.v. Injection  Route",
     T, "mg\r\ry1y\r", 1, {kFlag}},
    {"felkin design form field", "DATA  STRUCTURE", T, "2\r100\r", 1, {kFlag}},
    {"felkin design form Are You Sure key", "Are You Sure (y/n)", T, "200\r\r", 1, {kFlag}},
    {"felkin pair count of record 1", "Number of Data Pairs",
     T, "200\r\ry", 1, {kFlag}},
    {"felkin time field of record 1", "Mean : 1", T, "8.775\r", 1, {kFlag}},
    {"felkin C-T form Are You Sure key, record 1", "Are You Sure (y/n)",
     T, "0.181\r\r", 1, {kFlag}},
    {"felkin pair count of record 2", "Mean : 2", T, "0.181\r\ry", 1, {kFlag}},
    {"felkin concentration field of record 4", "Subject No.: 2",
     T, "0.86\r", 1, {kFlag}},
    {"felkin INPUT MENU after the new study", "Please Select the Option (1-8):",
     T, "0.389\r\ry", 1, {kFlag, kTitle, kData}},
    // felkauto
    {"felkauto file name line", "File Name  :", T, " 2y\r", 1, {kFlag, kTitle, kData}},
    {"felkauto y/n key", "Are you sure  (y/n)", T, " 2y\rTHEOPHYL\r", 1, {kFlag, kTitle, kData}},
    {"felk title screen after felkauto", "Press [ANY KEY] to Continue",
     T, " 2y\rTHEOPHYL\ry", 1, {kFlag, kTitle, kData, kMeanResults}},
    // felkbat
    {"felkbat file name line", "File Name  :", T, " 3y\r", 1, {kFlag, kTitle, kData, kMeanResults}},
    {"felkbat model line of group 1", "Select A Model",
     T, " 3y\rTHEOPHYL\ry", 1, {kFlag, kTitle, kData, kMeanResults}},
    {"felkbat model y/n key", "Are you sure (y/n)",
     T, " 3y\rTHEOPHYL\ry2\r", 1, {kFlag, kTitle, kData, kMeanResults}},
    {"felkbat weight key of group 1", "Select A Weighing Factor",
     T, " 3y\rTHEOPHYL\ry2\ry", 1, {kFlag, kTitle, kData, kMeanResults}},
    {"felkbat weight y/n key of group 2", "Weighing Factor :  2",
     T, "2\ry2y2\ry2", 1, {kFlag, kTitle, kData, kMeanResults}},
    {"felk title screen after felkbat", "Press [ANY KEY] to Continue",
     T, "2\ry2y2\ry2y", 1, kTypicalDone},
    // felkout
    {"felkout file name line", "File Name =", T, " 5y\r", 1, kTypicalDone},
    {"felkout y/n key", "Are You Sure (y/n)", T, " 5y\rTHEOPHYL\r", 1, kTypicalDone},
    {"felkout OUTPUT MENU key", "OUTPUT  MENU", T, " 5y\rTHEOPHYL\ry", 1, kTypicalDone},
    {"felkout option confirmation key", "Option 1, Are You Sure (y/n)",
     T, " 5y\rTHEOPHYL\ry1", 1, kTypicalDone},
    {"felkout ROUTINE PRINTOUT key", "ROUTINE PRINTOUT", T, " 5y\rTHEOPHYL\ry1y", 1, kTypicalDone},
    {"felkout caption before a plot", "1.  Normal Scale", T, "1y2y", 1, kTypicalDone},
    {"felkout graphics wait of a plot", "graphics", T, "1y2y ", 1, kTypicalDone},
    {"felk title screen after felkout", "Press [ANY KEY] to Continue", T, "7y5y", 1, kTypicalDone},
    // felkout screens, on the typical study
    {"felkout first record line", "The Begining Record No. =",
     O, " 5y\rTHEOPHYL\ry2y", 1, kTypicalDone},
    {"felkout last record line", "The Last Record No. =", O, "2y2\r", 1, kTypicalDone},
    {"felkout continue pause of the study's title screen", "A pharmacokinetic study of",
     O, "2y2\r2\r", 1, kTypicalDone},
    {"felkout continue pause of the goodness-of-fit screen",
     "GOODNESS OF FITTING AND PHARMACOKINETIC PARAMETERS", O, "2y2\r2\r ", 1, kTypicalDone},
    {"felkout graphics wait of the correlation plot", "graphics", O, "3y2\r2\r", 1, kTypicalDone},
    // felkspec, on the typical study
    {"felkspec file name line", "File Name  :", P, " 4y\r", 1, kTypicalDone},
    {"felkspec file name confirmation", "Are you sure (y/n)",
     P, " 4y\rTHEOPHYL\r", 1, kTypicalDone},
    {"felkspec data number line", "Data No. to be Computed :",
     P, " 4y\rTHEOPHYL\ry", 1, kTypicalDone},
    {"felkspec storing record line", "Storing Record Number >  28 :", P, "3\ry", 1, kTypicalDone},
    {"felkspec algorithm key", "Select An Algorithm", P, "29\ry", 1, kTypicalDone},
    {"felkspec graphics wait of the data plot", "graphics", P, "29\ry1y", 1, kTypicalDone},
    {"felkspec model line", "Select A Model", P, "29\ry1y ", 1, kTypicalDone},
    {"felkspec weight key", "Select A Weighing Factor", P, "29\ry1y 2\ry", 1, kTypicalDone},
    {"felkspec precision line", "INPUT Precision  :", P, "29\ry1y 2\ry1y", 1, kTypicalDone},
    {"felkspec initial-values method key", "Selecting the way to gain :",
     P, "0.0001\ry", 1, kTypicalDone},
    {"felkspec initial values screen key", "** Initial Values Gained **",
     P, "0.0001\ry3y", 1, kTypicalDone},
    {"felkspec closing key after the store", "The END of calculation",
     P, "0.0001\ry3y ", 1, {kFlag, kTitle, kData, {P, "THEOPHYL.out", 29}}},
    // felkin on an existing study: modify a record, delete a subject
    {"felkin modify: file name line", "File name =", D, " 1y\r3y\r", 1, kTypicalDone},
    {"felkin modify: data number line", "Data No. =", D, "THEOPHYL\r", 1, kTypicalDone},
    {"felkin modify: C-T form command line", "MODIFY: key", D, "THEOPHYL\r3\r", 1, kTypicalDone},
    {"felkin delete menu key, after the backups", "Please Select the Option :",
     D, "5y\r", 1, kTypicalBackups},
    {"felkin delete: data number line", "Please Input the Data No. to be Deleted:",
     D, "5y\r2y\r", 1, kTypicalBackups},
    {"felkin delete: confirmation key", "Data  6  will be deleted, are you sure (y/n) :",
     D, "5y\r2y\r6\r", 1, kTypicalBackups},
    {"felkin INPUT MENU after the delete", "Please Select the Option (1-8):",
     D, "6\ry", 1, {kFlag, {D, "THEOPHYL.tit"}, {D, "THEOPHYL.inp"}, kResults,
                    {D, "THEOPHYL.tio"}, {D, "THEOPHYL.ino"}, {D, "THEOPHYL.ouo"}}},
    // the simplified sequence
    {"felkin simplified: title form", "Drug or File Name", S, " 6y\r", 1, {kSimpleFlag}},
    {"felkin simplified: dose line", "Dose =", S, "mg\r\ry1y\r", 1, {kSimpleFlag}},
    {"felkin simplified: pair count", "Number of Data Pairs",
     S, "mg\r\ry1y\r100\r", 1, {kSimpleFlag}},
    {"felkout simplified: graphics wait", "graphics",
     S, "0.181\r\ry", 1, kSimpleDone},
    {"felkout simplified: Try Another Weight line", "Try Another Weight (y/n)",
     S, "0.181\r\ry  ", 1, kSimpleDone},
    {"felkout simplified: Weight = line", "Weight =",
     S, "0.181\r\ry  y\r", 1, kSimpleDone},
};
// clang-format on

std::size_t RecordLength(const std::string& name) {
  const std::string ext = name.substr(name.find('.') + 1);
  return ext == "inp" || ext == "INP" ? 300 : 94;
}

// The files a cut must leave: the named files of the complete flows, cut to their records.
// An expected data file of 0 records may also be missing (it is created when the first
// record is about to be written).
std::map<std::string, std::string> ExpectedFiles(const std::vector<Want>& wants) {
  std::map<std::string, std::string> files;
  for (const Want& w : wants) {
    if (w.literal) {
      files[w.name] = w.literal;
      continue;
    }
    const std::string whole = ReadFileBytes(Prepared(w.from).dir + "/" + w.name);
    files[w.name] = w.records < 0 ? whole : whole.substr(0, w.records * RecordLength(w.name));
  }
  return files;
}

TEST(EndOfInput, EveryKindOfPromptEndsWithStatusThreeAndWholeFiles) {
  for (std::size_t i = 0; i < kCuts.size(); ++i) {
    const Cut& cut = kCuts[i];
    SCOPED_TRACE(std::string(cut.where) + " (replay: tests/keys/" + KeysOf(cut.flow) +
                 ".keys cut after occurrence " + std::to_string(cut.occurrence) + " of \"" +
                 Printable(cut.through) + "\")");
    const std::string all = Keys(KeysOf(cut.flow));
    const std::string keys =
        cut.occurrence == 0 ? "" : KeysThrough(all, cut.through, cut.occurrence);
    ASSERT_LT(keys.size(), all.size()) << "the cut must leave keys unread";
    const std::string dir = FreshDir("cut_" + std::to_string(i));
    if (StartsFromTypical(cut.flow)) CopyStudyFiles(Prepared(Flow::kTypical).dir, dir);
    const ProgramRun run = RunProgram("felk", dir, keys);
    EXPECT_EQ(run.exit_status, 3) << run.Describe();
    EXPECT_EQ(run.stderr_text, "felk: input ended\n");
    const std::string last = LastSnapshot(dir);
    EXPECT_NE(last.find(cut.shows), std::string::npos) << last;

    const std::map<std::string, std::string> expected = ExpectedFiles(cut.files);
    std::map<std::string, std::string> actual = StudyFiles(dir);
    for (const auto& [name, bytes] : expected) {
      if (bytes.empty() && !actual.count(name)) actual[name] = "";
    }
    EXPECT_TRUE(actual == expected) << DescribeDifference(expected, actual);
  }
}

// An append moves records to open the slots of the new records before they are typed. Input
// that ends in the middle must not leave a study whose title and records disagree: either the
// study as it was (the backups apart), or the new design with the slots still empty
// (PairCount 0) and the moved records intact. A slot that still held a copy of the record moved
// out of it would be a phantom subject with another group's data.
struct AppendCut {
  const char* keys;                        // the key file ...
  const char* through;                     // ... cut after this
  const char* design;                      // the group lines of the title after the append
  int kept;                                // records 1..kept stay as they were
  int slot;                                // the first new record, empty until typed
  std::vector<std::pair<int, int>> moved;  // (new number, old number)
};

// clang-format off
const AppendCut kAppendCuts[] = {
    // one subject for group 1: record 5 opens, 5 and 6 move to 6 and 7
    {"append_subject", "2y\r1\r1\r", "\r\n3,100,0\r\n2,200,0\r\n", 4, 5, {{6, 5}, {7, 6}}},
    {"append_subject", "2y\r1\r1\r8\r\r", "\r\n3,100,0\r\n2,200,0\r\n", 4, 5, {{6, 5}, {7, 6}}},
    // a third group: its mean is record 3, the four subjects move up by one
    {"append_group", "\r300\r\ry", "\r\n2,100,0\r\n2,200,0\r\n1,300,0\r\n", 2, 3,
     {{4, 3}, {5, 4}, {6, 5}, {7, 6}}},
    {"append_group", "\r300\r\ry8\r", "\r\n2,100,0\r\n2,200,0\r\n1,300,0\r\n", 2, 3,
     {{4, 3}, {5, 4}, {6, 5}, {7, 6}}},
};
// clang-format on

bool AppendStoppedCleanly(const AppendCut& cut, const std::string& dir,
                          const std::string& old_dir) {
  const std::string old_data = ReadFileBytes(old_dir + "/THEOPHYL.inp");
  const std::string data = ReadFileBytes(dir + "/THEOPHYL.inp");
  const std::string title = ReadFileBytes(dir + "/THEOPHYL.tit");
  auto record = [](const std::string& bytes, int n) {
    const std::size_t at = static_cast<std::size_t>(n - 1) * 300;
    return at < bytes.size() ? bytes.substr(at, 300) : std::string(300, '\0');
  };
  // Everything but DataNo, which a moved record changes.
  auto body = [&](const std::string& bytes, int n) { return record(bytes, n).substr(2); };
  bool clean = title.find(cut.design) != std::string::npos &&
               data.substr(0, cut.kept * 300) == old_data.substr(0, cut.kept * 300) &&
               record(data, cut.slot).substr(16, 2) == std::string(2, '\0');
  for (const auto& [now, before] : cut.moved)
    clean = clean && body(data, now) == body(old_data, before);
  return clean;
}

TEST(EndOfInput, AnAppendCutShortLeavesTheStudyWhole) {
  const PreparedStudy& typical = Prepared(Flow::kTypical);
  for (const AppendCut& cut : kAppendCuts) {
    SCOPED_TRACE(std::string("tests/keys/") + cut.keys + ".keys cut after " +
                 Printable(cut.through));
    const std::string dir = FreshDir("append_cut");
    CopyStudyFiles(typical.dir, dir);
    const ProgramRun run = RunProgram("felk", dir, KeysThrough(Keys(cut.keys), cut.through));
    EXPECT_EQ(run.exit_status, 3) << run.Describe();
    auto files = StudyFiles(dir);
    for (const char* backup : {"THEOPHYL.tio", "THEOPHYL.ino", "THEOPHYL.ouo"}) {
      files.erase(backup);
    }
    EXPECT_TRUE(files == StudyFiles(typical.dir) || AppendStoppedCleanly(cut, dir, typical.dir))
        << DescribeDifference(StudyFiles(typical.dir), files) << "title now:\n"
        << ReadFileBytes(dir + "/THEOPHYL.tit");
  }
}

}  // namespace
}  // namespace felk::e2e
