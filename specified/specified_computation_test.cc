// The specified computation driven key by key, as a user at the terminal would.
#include "specified/specified_computation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/test_console.h"
#include "study_files/study_files.h"

namespace felk {
namespace {

namespace fs = std::filesystem;

// Each test works in a directory of its own.
class SpecifiedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = old_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override { fs::current_path(old_); }

  // A study "STUDY" of two groups of 3 and 2 subjects; every record holds the same curve.
  void WriteStudy(int route, float (*curve)(float), int points = 10) {
    StudyTitle title = BlankStudyTitle();
    title.TitleItems[0].value = "STUDY ";
    title.RouteCode = route;
    title.RouteName = RouteNameOf(route);
    title.GroupCount = 2;
    title.GroupTable[0] = {3, 100, route == 1 ? 1.0f : 0.0f};
    title.GroupTable[1] = {2, 100, route == 1 ? 1.0f : 0.0f};
    title.SubjectTotal = 5;
    ASSERT_TRUE(WriteTitle("STUDY.TIT", title).ok);
    DataFile data;
    ASSERT_TRUE(data.Open("STUDY.INP", true).ok);
    static const float kTimes[] = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12, 16, 24};
    for (int n = 1; n <= 7; ++n) {
      CtRecord r;
      r.RouteCode = route;
      r.GroupSubjectCount = n == 1 || (n >= 3 && n <= 5) ? 3 : 2;
      r.Dose = 100;
      r.GroupNo = n == 1 || (n >= 3 && n <= 5) ? 1 : 2;
      r.InfusionTime = route == 1 ? 1.0f : 0.0f;
      r.PairCount = points;
      for (int i = 0; i < points; ++i) {
        r.Times[i] = kTimes[i];
        r.Concentrations[i] = curve(kTimes[i]);
      }
      ASSERT_TRUE(data.Write(n, r).ok);
    }
  }

  std::string ResultsBytes() {
    std::ifstream in("STUDY.OUT", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ResultsRecord ReadResult(int n) {
    ResultsFile results;
    EXPECT_TRUE(results.Open("STUDY.OUT").ok);
    ResultsRecord r;
    EXPECT_TRUE(results.Read(n, r).ok);
    return r;
  }

  fs::path old_, dir_;
};

float TwoPhase(float t) { return 10 * std::exp(-1.5f * t) + 2 * std::exp(-0.2f * t); }
float OnePhase(float t) { return 12 * std::exp(-0.3f * t); }

// Keys up to and including the storing record.
std::string Opening(int data_no, int storing) {
  return "STUDY\ry" + std::to_string(data_no) + "\ry" + std::to_string(storing) + "\ry";
}

// A fit with automatic estimates: algorithm, plot key, model, weight, precision, method 3, the
// initial values screen, the closing key.
std::string AutomaticFit(int algorithm, int model, int weight) {
  return std::to_string(algorithm) + "y" + " " + std::to_string(model) + "\ry" +
         std::to_string(weight) + "y" + "0.0001\ry" + "3y" + " " + " ";
}

TEST_F(SpecifiedTest, SuggestedStoringRecordFollowsTheRoute) {
  struct Case {
    int route;
    const char* prompt;
  };
  for (const Case& k : {Case{0, "Storing Record Number >  30 :"},
                        Case{2, "Storing Record Number >  24 :"}}) {
    WriteStudy(k.route, OnePhase);
    ScriptRun run = RunScripted(RunSpecifiedComputation, "felkspec", "STUDY\ry3\ry");
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.LastSnapshot().find(k.prompt), std::string::npos) << run.LastSnapshot();
  }
}

TEST_F(SpecifiedTest, StoringRecordInsideTheAutomaticRegionIsRefused) {
  WriteStudy(0, OnePhase);
  ScriptRun run = RunScripted(RunSpecifiedComputation, "felkspec", "STUDY\ry3\ry30\r0\r");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(std::count(run.sounds.begin(), run.sounds.end(), "beep"), 2);
  EXPECT_FALSE(fs::exists("STUDY.OUT") && fs::file_size("STUDY.OUT") > 0);
}

TEST_F(SpecifiedTest, DataNumberOutsideTheStudyIsRefused) {
  WriteStudy(0, OnePhase);
  ScriptRun run = RunScripted(RunSpecifiedComputation, "felkspec", "STUDY\ry0\r8\rx\r3\ry");
  EXPECT_EQ(std::count(run.sounds.begin(), run.sounds.end(), "beep"), 3);
  EXPECT_NE(run.LastSnapshot().find("Storing Record Number"), std::string::npos);
}

TEST_F(SpecifiedTest, MomentsNeedNoPlotNorModel) {
  WriteStudy(0, OnePhase);
  ScriptRun run = RunScripted(RunSpecifiedComputation, "felkspec", Opening(3, 31) + "4y ");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.started_program, "felk");
  EXPECT_EQ(run.screen_log.find("graphics"), std::string::npos);
  EXPECT_EQ(run.screen_log.find("Select A Model"), std::string::npos);
  ResultsRecord r = ReadResult(31);
  EXPECT_EQ(r.RecordNo, 31);
  EXPECT_EQ(r.DataNo, 3);
  EXPECT_EQ(r.AlgorithmCode, 3);
  EXPECT_EQ(r.ParamCount, 5);
  EXPECT_EQ(r.WeightCode, -1);
  EXPECT_EQ(r.ModelNo, 0);
  EXPECT_NEAR(r.Params[3], 0.3f, 1e-3);  // K
  EXPECT_NEAR(r.Params[0], 40.0f, 1.0f);  // AUC = 12 / 0.3
  EXPECT_NE(run.screen_log.find("  The END of calculation"), std::string::npos);
}

TEST_F(SpecifiedTest, EachFitterStoresItsRecord) {
  WriteStudy(0, TwoPhase);
  float wss[3] = {};
  for (int algorithm = 1; algorithm <= 3; ++algorithm) {
    ScriptRun run = RunScripted(RunSpecifiedComputation, "felkspec",
                                Opening(3, 30 + algorithm) + AutomaticFit(algorithm, 2, 1));
    ASSERT_EQ(run.status, 0) << run.LastSnapshot();
    ResultsRecord r = ReadResult(30 + algorithm);
    EXPECT_EQ(r.AlgorithmCode, algorithm - 1);
    EXPECT_EQ(r.ModelNo, 2);
    EXPECT_EQ(r.ParamCount, 4);
    EXPECT_EQ(r.WeightCode, 0);
    EXPECT_EQ(r.CompartmentCount, 2);
    if (algorithm == 1) {
      for (float se : r.StdErrors) EXPECT_EQ(se, 0.0f);  // Simplex gives no standard errors
    } else {
      EXPECT_GT(r.StdErrors[0], 0.0f);
    }
    wss[algorithm - 1] = r.Wss;
  }
  // Marquardt and Hartley reach the same minimum.
  EXPECT_NEAR(wss[1], wss[2], 1e-4f + 1e-3f * wss[1]);
}

TEST_F(SpecifiedTest, ModelTwelveOnAnInjectionStudyIsIntegratedAsInjection) {
  // Michaelis-Menten elimination after a bolus: Vm 5, Km 2, V 10, dose 100.
  WriteStudy(0, [](float t) {
    float c = 10, step = 0.001f;
    for (float s = 0; s < t; s += step) c -= step * 0.5f * c / (2 + c);
    return c;
  });
  ScriptRun run = RunScripted(RunSpecifiedComputation, "felkspec",
                              Opening(3, 31) + "2y" + " " + "12\ry" + "1y" + "0.0001\ry" +
                                  "1y" + "5\r2\r10\r" + " " + " ");
  ASSERT_EQ(run.status, 0) << run.LastSnapshot();
  // Keyboard input for an injection asks three values; no Ka.
  EXPECT_EQ(run.screen_log.find("Initial Value of Ka"), std::string::npos);
  ResultsRecord r = ReadResult(31);
  EXPECT_EQ(r.ModelNo, 12);
  EXPECT_EQ(r.ParamCount, 3);
  EXPECT_EQ(r.AlgorithmCode, 1);
}

TEST_F(SpecifiedTest, KeyboardInputForModelTwelveRefusesZero) {
  WriteStudy(2, [](float t) { return 20 * (std::exp(-0.2f * t) - std::exp(-1.5f * t)); });
  ScriptRun run = RunScripted(RunSpecifiedComputation, "felkspec",
                              Opening(3, 25) + "2y" + " " + "12\ry" + "1y" + "0.001\ry" + "1y" +
                                  "5\r0\r");
  EXPECT_EQ(run.status, 3);
  std::string screen = run.LastSnapshot();
  EXPECT_NE(screen.find("In this model  4 parameters"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Initial Value of Km = "), std::string::npos);
  // The refused 0 is blanked and Km is asked again: nothing is shown after the label.
  EXPECT_NE(run.FinalRow(11).find("Initial Value of Km =" + std::string(16, ' ') + "\u2551"),
            std::string::npos)
      << run.FinalRow(11);
}

TEST_F(SpecifiedTest, UnsuitableStartLeavesTheResultsFileUnchanged) {
  WriteStudy(0, OnePhase);
  ResultsFile results;
  ASSERT_TRUE(results.Open("STUDY.OUT").ok);
  ResultsRecord earlier;
  earlier.ParamCount = 2;
  earlier.ModelNo = 1;
  ASSERT_TRUE(results.Write(5, earlier).ok);
  results.Close();
  const std::string before = ResultsBytes();
  // Model 1 with keyboard values 10 and -5: t(N) P2 = -50 < -30.
  ScriptRun run = RunScripted(RunSpecifiedComputation, "felkspec",
                              Opening(3, 31) + "2y" + " " + "1\ry" + "1y" + "0.001\ry" + "1y" +
                                  "10\r-5\ry" + " " + " ");
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.screen_log.find("The Conditions Is Unsuitable"), std::string::npos);
  EXPECT_NE(std::find(run.sounds.begin(), run.sounds.end(), "tone 500 10"), run.sounds.end());
  EXPECT_EQ(ResultsBytes(), before);
}

TEST_F(SpecifiedTest, CriticalPointRanges) {
  WriteStudy(0, TwoPhase, 10);
  // Model 2, ten points: 9, 1 and "a" are refused, 8 is taken.
  ScriptRun two = RunScripted(RunSpecifiedComputation, "felkspec",
                              Opening(3, 31) + "2y" + " " + "2\ry" + "1y" + "0.001\ry" + "2y" +
                                  "9\r1\ra\r8\r");
  EXPECT_EQ(two.status, 3);
  EXPECT_NE(two.LastSnapshot().find("Are you sure (y/n)"), two.LastSnapshot().npos);
  // Model 3: 6 is refused for the first point, 5 taken; 9 refused for the second, 8 taken;
  // n asks the first point again.
  ScriptRun three = RunScripted(RunSpecifiedComputation, "felkspec",
                                Opening(3, 31) + "2y" + " " + "3\ry" + "1y" + "0.001\ry" + "2y" +
                                    "6\r5\r9\r8\rn");
  EXPECT_EQ(three.status, 3);
  std::string screen = three.LastSnapshot();
  EXPECT_NE(screen.find("Critical Point 1  :"), std::string::npos);
  EXPECT_EQ(screen.find("Critical Point 2  :"), std::string::npos) << screen;
  // Model 1 asks no critical point: the semi-automatic estimate goes straight to its screen.
  ScriptRun one = RunScripted(RunSpecifiedComputation, "felkspec",
                              Opening(3, 31) + "2y" + " " + "1\ry" + "1y" + "0.001\ry" + "2y");
  EXPECT_NE(one.LastSnapshot().find("** Initial Values Gained **"), std::string::npos);
  EXPECT_EQ(one.screen_log.find("Selection of Critical Point"), std::string::npos);
}

}  // namespace
}  // namespace felk

namespace felk {
namespace {

// The full plot before the model menu and the narrow one behind the critical-point prompts,
// saved as PNG files; the narrow layout has its divider at x = 390.
TEST_F(SpecifiedTest, DataPlotsAreSavedAsPictures) {
  WriteStudy(0, [](float t) { return 48 * std::exp(-0.2f * t) + 0.2f; }, 12);
  ScriptOptions options;
  options.plot_dir = "plots";
  ScriptRun run = RunScripted(RunSpecifiedComputation, "felkspec",
                              Opening(3, 31) + "2y" + " " + "2\ry" + "1y" + "0.001\ry" + "2y",
                              options);
  EXPECT_EQ(run.status, 3);
  std::size_t pngs = 0;
  for (const auto& entry : fs::directory_iterator("plots")) pngs += entry.path().extension() == ".png";
  EXPECT_EQ(pngs, 2u);
  EXPECT_NE(run.LastSnapshot().find("Selection of Critical Point"), std::string::npos);
}

}  // namespace
}  // namespace felk

namespace felk {
namespace {
TEST_F(SpecifiedTest, ZZDump) {
  WriteStudy(0, TwoPhase, 10);
  ScriptRun a = RunScripted(RunSpecifiedComputation, "felkspec",
                              Opening(3, 31) + "3y" + " " + "2\ry" + "3y" + "0.001\ry" + "2y" +
                                  "5\ry" + " " + " ");
  std::ofstream("/tmp/dump_a.txt") << a.screen_log;
  ScriptRun b = RunScripted(RunSpecifiedComputation, "felkspec",
                              Opening(3, 32) + "2y" + " " + "3\ry" + "1y" + "0.001\ry" + "1y" +
                                  "10\r1.5\r2\r0.5\r1\r0.2\ry" + " " + " ");
  std::ofstream("/tmp/dump_b.txt") << b.screen_log;
}
}
}
