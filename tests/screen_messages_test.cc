// What the screens say where a value or a curve cannot be used, through the real programs:
// felkin's design form, the simplified system with too few points, and a batch model of
// another route, which felkbat takes and felktool's export names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/e2e_support.h"
#include "tests/prepared_study.h"

namespace felk::e2e {
namespace {

const std::string kTitleItems =
    "rat\rLab\r2026-12-22\rSmith\rJones\r.05\rug/ml\r5\rh\rmg\r\ry";

TEST(DesignForm, NoSubjectsAndNoDoseAreAskedAgainOnTheMessageLine) {
  const std::string dir = FreshDir("design_form");
  // One group: 0 subjects, then 1; a dose of 0, an empty one, then 50.
  const std::string keys = " 1y\r1y\rDRUGX\r" + kTitleItems + "1y\r1\r" + "0\r1\r" + "0\r\r50\r\ry" +
                           "3\r1\r4\r2\r3\r4\r1\r\ry" + "3\r\r5\r\r4\r\r2\r\ry" + "8y\r 8y\r";
  const ProgramRun run = RunProgram("felk", dir, keys);
  EXPECT_EQ(run.exit_status, 0) << run.Describe();
  const std::string log = ScreenLog(dir);
  EXPECT_NE(log.find("A group needs 1 subject or more: type the number again"), std::string::npos);
  EXPECT_NE(log.find("The dose must be a number above 0: type it again"), std::string::npos);
  const std::string title = ReadFileBytes(dir + "/DRUGX.tit");
  EXPECT_NE(title.find("0,\" i.v. Injection \",1\r\n1,50,0\r\n"), std::string::npos) << title;
}

TEST(SimplifiedSystem, TooFewPointsAreNamedOnScreenAndTheRecordOnThePrinter) {
  const std::string dir = FreshDir("simplified_two_points");
  // Option 6, an oral curve of 2 points; "Try Another Weight" answered n.
  const std::string keys = " 6y\rSIMPLE\r" + kTitleItems + "3y\r100\r" + "2\r1\r3\r4\r1\r\ry" +
                           "n\r 8y\r";
  const ProgramRun run = RunProgram("felk", dir, keys);
  EXPECT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_NE(ScreenLog(dir).find("No curve: 2 points are too few for model 6"), std::string::npos)
      << ScreenLog(dir);
  EXPECT_NE(Printer(dir).find("No data or computation fail in record no.: 1 \n"), std::string::npos)
      << Printer(dir);
}

TEST(BatchRoute, AnInjectionModelForAnOralStudyIsTakenAndItsExportSaysSo) {
  const std::string dir = FreshDir("batch_route");
  CopyStudyFiles(Prepared(Flow::kExtravascular).dir, dir);
  // felkbat: model 1 (one compartment, i.v. injection) with weight 1 for the oral study.
  const ProgramRun run = RunProgram("felk", dir, " 3y\rORALDRUG\ry1\ry1y 8y\r");
  ASSERT_EQ(run.exit_status, 0) << run.Describe();
  const ResultsRecord subject = ReadResult(dir + "/ORALDRUG.out", 8);
  EXPECT_EQ(subject.ModelNo, 1);
  const char* bin = std::getenv("FELK_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  const std::string command = "cd '" + dir + "' && '" + bin +
                              "/felktool' export ORALDRUG --format json --output route.json";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_NE(ReadFileBytes(dir + "/route.json")
                .find("model 1 is for i.v. injection; the study's route is extravascular"),
            std::string::npos);
}

}  // namespace
}  // namespace felk::e2e
