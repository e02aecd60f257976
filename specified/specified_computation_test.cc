// The specified computation driven key by key, as a user at the terminal would.
#include "specified/specified_computation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "testing/test_console.h"
#include "study_files/study_files.h"
#include "testing/file_bytes.h"

namespace felk {
namespace {

namespace fs = std::filesystem;

// Each test works in a directory of its own.
class SpecifiedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.emplace(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { dir_.reset(); }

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
    // Beyond the twelfth point the samples go on every 2 hours.
    static const float kTimes[] = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12, 16, 24};
    auto time_of = [](int i) { return i < 12 ? kTimes[i] : 24.0f + 2.0f * (i - 11); };
    for (int n = 1; n <= 7; ++n) {
      CtRecord r;
      r.RouteCode = route;
      r.GroupSubjectCount = n == 1 || (n >= 3 && n <= 5) ? 3 : 2;
      r.Dose = 100;
      r.GroupNo = n == 1 || (n >= 3 && n <= 5) ? 1 : 2;
      r.InfusionTime = route == 1 ? 1.0f : 0.0f;
      r.PairCount = points;
      for (int i = 0; i < points; ++i) {
        r.Times[i] = time_of(i);
        r.Concentrations[i] = curve(time_of(i));
      }
      ASSERT_TRUE(data.Write(n, r).ok);
    }
  }

  std::string ResultsBytes() {
    return ReadFileBytes("STUDY.OUT");
  }

  ResultsRecord ReadResult(int n) {
    ResultsFile results;
    EXPECT_TRUE(results.Open("STUDY.OUT").ok);
    ResultsRecord r;
    EXPECT_TRUE(results.Read(n, r).ok);
    return r;
  }

  std::optional<ScratchDir> dir_;
};

// `length` characters of the final screen from (row, col), as code-page-437 text.
std::string TextAt(const ScriptRun& run, int row, int col, int length) {
  std::string text;
  for (int c = col; c < col + length; ++c) {
    text += static_cast<char>(run.final_screen[row - 1][c - 1].ch);
  }
  return text;
}

float TwoPhase(float t) { return 10 * std::exp(-1.5f * t) + 2 * std::exp(-0.2f * t); }
// The two-phase curve with a deterministic scatter of up to 5 per cent.
float Scattered(float t) { return TwoPhase(t) * (1 + 0.05f * std::sin(5 * t)); }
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

// Keys up to the choice of the way to gain initial values, with a precision of 0.001.
std::string UpToMethod(int algorithm, int model, int weight, int method) {
  return Opening(3, 31) + std::to_string(algorithm) + "y" + " " + std::to_string(model) + "\ry" +
         std::to_string(weight) + "y" + "0.001\ry" + std::to_string(method) + "y";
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
    // The suggested record and the ": " after it are light magenta, the prompt yellow.
    EXPECT_EQ(run.final_screen[20][3].fg, 14);
    for (int col = 28; col <= 33; ++col) EXPECT_EQ(run.final_screen[20][col - 1].fg, 13) << col;
  }
}

TEST_F(SpecifiedTest, StudyThatCannotBeReadIsAskedAgain) {
  WriteStudy(0, OnePhase);
  { std::ofstream("BROKEN.TIT") << "\"only one item\"\r\n"; }
  fs::copy_file("STUDY.TIT", "NODATA.TIT");
  struct Case {
    const char* name;
    const char* message;
  };
  for (const Case& k : {Case{"NOSUCH", "NOSUCH.TIT"}, Case{"BROKEN", "BROKEN.TIT is damaged"},
                        Case{"NODATA", "File not found: NODATA.INP"}}) {
    ScriptRun run = RunScripted(RunSpecifiedComputation, "felkspec",
                                std::string(k.name) + "\ry" + " " + "STUDY\ry");
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.screen_log.find(k.message), std::string::npos) << run.screen_log;
    EXPECT_EQ(std::count(run.sounds.begin(), run.sounds.end(), "beep"), 1);
    EXPECT_NE(run.FinalRow(21).find("Data No. to be Computed :"), std::string::npos);
    EXPECT_NE(run.FinalRow(1).find("File :STUDY"), std::string::npos);
  }
}

// A precision that is not positive is asked again, without a sound.
TEST_F(SpecifiedTest, PrecisionMustBePositive) {
  WriteStudy(0, OnePhase);
  ScriptRun run = RunScripted(RunSpecifiedComputation, "felkspec",
                              Opening(3, 31) + "2y" + " " + "1\ry" + "1y" + "0\r-1\rx\r.01\ry");
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(run.sounds.size() == 1 && run.sounds[0] == "tone 400 5");  // the plot's tone
  EXPECT_NE(run.LastSnapshot().find("Selecting the way to gain"), std::string::npos);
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
  {
    // Record 4 holds no points.
    DataFile data;
    ASSERT_TRUE(data.Open("STUDY.INP").ok);
    CtRecord empty;
    empty.PairCount = 0;
    ASSERT_TRUE(data.Write(4, empty).ok);
  }
  ScriptRun run =
      RunScripted(RunSpecifiedComputation, "felkspec", "STUDY\ry0\r8\rx\r4\r3\ry");
  EXPECT_EQ(std::count(run.sounds.begin(), run.sounds.end(), "beep"), 4);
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

// Two points give no terminal rate: nothing is stored.
TEST_F(SpecifiedTest, MomentsThatCannotBeFormedStoreNothing) {
  WriteStudy(0, OnePhase, 2);
  ScriptRun run = RunScripted(RunSpecifiedComputation, "felkspec", Opening(3, 31) + "4y ");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(TextAt(run, 21, 4, 28), "The Conditions Is Unsuitable");
  EXPECT_NE(std::find(run.sounds.begin(), run.sounds.end(), "tone 500 10"), run.sounds.end());
  EXPECT_FALSE(fs::exists("STUDY.OUT") && fs::file_size("STUDY.OUT") > 0);
}

TEST_F(SpecifiedTest, EachFitterStoresItsRecord) {
  WriteStudy(0, Scattered);
  struct Case {
    const char* title;
    int title_fg, line_fg;  // the Marquardt title takes the colour in force, light magenta
  };
  const Case cases[] = {{"  **  Simplex Method  **  ", 11, 12},
                        {"  **  Marquardt Method  **  ", 13, 13},
                        {"  **  Hartley  Method  **  ", 11, 12}};
  float wss[3] = {};
  for (int algorithm = 1; algorithm <= 3; ++algorithm) {
    const Case& k = cases[algorithm - 1];
    ScriptRun run = RunScripted(RunSpecifiedComputation, "felkspec",
                                Opening(3, 30 + algorithm) + AutomaticFit(algorithm, 2, 1));
    ASSERT_EQ(run.status, 0) << run.LastSnapshot();
    EXPECT_EQ(TextAt(run, 12, 4, static_cast<int>(std::strlen(k.title))), k.title);
    EXPECT_EQ(run.final_screen[11][3].fg, k.title_fg) << k.title;
    EXPECT_EQ(run.final_screen[9][24].fg, k.line_fg) << k.title;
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
  // Marquardt and Hartley reach the same minimum, within the precision of 0.0001.
  EXPECT_GT(wss[1], 1e-3f);
  EXPECT_NEAR(wss[1], wss[2], 1e-4f * wss[1]);
}

TEST_F(SpecifiedTest, ModelTwelveOnAnInjectionStudyIsIntegratedAsInjection) {
  // Michaelis-Menten elimination after a bolus, dC/dt = -Vm C / (Km + C): Vm .5, Km 2, V 10
  // (dose 100, C0 10).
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
  // The injection variant recovers the curve's Vm, Km and V.
  EXPECT_NEAR(r.Params[0], 0.5f, 0.025f);
  EXPECT_NEAR(r.Params[1], 2, 0.2f);
  EXPECT_NEAR(r.Params[2], 10, 0.5f);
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
  // Km again, then V and Ka: the values gained are the four typed.
  ScriptRun all = RunScripted(RunSpecifiedComputation, "felkspec",
                              Opening(3, 25) + "2y" + " " + "12\ry" + "1y" + "0.001\ry" + "1y" +
                                  "5\r0\r2\r10\r.5\r");
  EXPECT_EQ(all.status, 3);
  EXPECT_EQ(TextAt(all, 12, 4, 12), "P( 4 ) = .5 ");
  EXPECT_EQ(TextAt(all, 13, 4, 4), "    ");
  EXPECT_EQ(TextAt(all, 21, 4, 27), "** Initial Values Gained **");
}

// With three points the later half of the curve is too short for the estimate: the message
// stands below "Please Waiting" and the values are typed in.
TEST_F(SpecifiedTest, MichaelisMentenEstimateWithTooFewPoints) {
  WriteStudy(0, OnePhase, 3);
  ScriptRun run = RunScripted(RunSpecifiedComputation, "felkspec", UpToMethod(2, 10, 1, 2));
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(TextAt(run, 23, 1, 22), "point of data is less\xcd");
  EXPECT_EQ(std::count(run.sounds.begin(), run.sounds.end(), "beep"), 0);
  EXPECT_EQ(TextAt(run, 9, 42, 22), "Initial Value of Vm = ");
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
  EXPECT_EQ(run.screen_log.find("Method  **"), std::string::npos);  // before any fitter began
  EXPECT_EQ(ResultsBytes(), before);
}

TEST_F(SpecifiedTest, CriticalPointsOverTheNarrowPlot) {
  struct Case {
    int route, model, points;
    const char* keys;  // typed after the semi-automatic method is confirmed
    std::vector<std::string> shown, not_shown;  // in the last snapshot
  };
  const Case cases[] = {
      // Ten points, model 2: 9, 1 and "a" are refused, 8 is taken; 2 is the lowest taken.
      {0, 2, 10, "9\r1\ra\r8\ry", {"Critical Point :  8 ", "** Initial Values Gained **"}, {}},
      {0, 2, 10, "2\ry", {"Critical Point :  2 "}, {}},
      // A critical point with a fraction is refused.
      {0, 2, 10, "3.5\r3\ry", {"Critical Point :  3 "}, {}},
      // A typed line counts by its numeric value.
      {0, 2, 10, "4x\ry", {"Critical Point :  4 "}, {}},
      // Model 3: the first point 2 to 5, the second 4 to 8; 5 and 8 leave a first phase of 2.
      {0, 3, 10, "6\r5\r9\r8\ry", {"Critical Point 1 :  5 ", "Critical Point 2 :  8 "}, {}},
      // A middle phase of one point (second = first + 1) is refused.
      {0, 3, 10, "5\r6\r7\ry", {"Critical Point 1 :  5 ", "Critical Point 2 :  7 "}, {}},
      // n after the second point blanks both prompts and asks the first again.
      {0, 3, 10, "5\r8\rn", {"Critical Point 1  :"}, {"Critical Point 2  :", "Are you sure"}},
      {0, 3, 10, "5\r8\rn2\r4\ry", {"Critical Point 1 :  2 ", "Critical Point 2 :  4 "}, {}},
      // Infusion of 1 hour, model 5: two of the ten points fall in the infusion, so the
      // estimate works on eight and a first phase of two allows at most 6.
      {1, 5, 10, "8\r7\r", {"Critical Point  :"}, {"Are you sure"}},
      {1, 5, 10, "8\r7\r6\r", {"Critical Point  : 6", "Are you sure (y/n)"}, {}},
      // Model 2 is stripped on all ten points of the same study.
      {1, 2, 10, "8\r", {"Critical Point  : 8", "Are you sure (y/n)"}, {}},
      // Models 1 and 4 ask no critical point.
      {0, 1, 10, "", {"** Initial Values Gained **", "Total Point :  10 "}, {}},
      {1, 4, 10, "", {"** Initial Values Gained **", "Infusion Time =  1 "}, {}},
      // Six points cannot give model 3 three phases: the values are typed in instead.
      {0, 3, 6, "", {"Initial values cannot be estimated"}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string("model ") + std::to_string(k.model) + " keys " + k.keys);
    WriteStudy(k.route, TwoPhase, k.points);
    ScriptRun run =
        RunScripted(RunSpecifiedComputation, "felkspec", UpToMethod(2, k.model, 1, 2) + k.keys);
    EXPECT_EQ(run.status, 3);
    const std::string screen = run.LastSnapshot();
    for (const std::string& text : k.shown) EXPECT_NE(screen.find(text), screen.npos) << text;
    for (const std::string& text : k.not_shown) EXPECT_EQ(screen.find(text), screen.npos) << text;
    const bool asked = run.screen_log.find("Selection of Critical Point") != std::string::npos;
    EXPECT_EQ(asked, k.model != 1 && k.model != 4 && k.points == 10);
  }
}

TEST_F(SpecifiedTest, WeighingFactorShownWithTheInitialValues) {
  struct Case {
    int method;
    const char* keys;
    const char* shown;
  };
  // An estimate puts the short label in place of the menu entry; keyboard input does not.
  for (const Case& k : {Case{3, "", "Weighing Factor : 1/C^2"},
                        Case{1, "10\r.3\ry", "Weighing Factor : 3.   1/C/C"}}) {
    WriteStudy(0, OnePhase);
    ScriptRun run =
        RunScripted(RunSpecifiedComputation, "felkspec", UpToMethod(2, 1, 3, k.method) + k.keys);
    EXPECT_EQ(TextAt(run, 4, 4, static_cast<int>(std::strlen(k.shown))), k.shown);
    EXPECT_NE(run.FinalRow(21).find("** Initial Values Gained **"), std::string::npos);
  }
}

// More than 19 points: the points from the 20th on are shown after the first key.
TEST_F(SpecifiedTest, LongDataListHasASecondPage) {
  WriteStudy(0, OnePhase, 25);
  ScriptRun run = RunScripted(RunSpecifiedComputation, "felkspec",
                              UpToMethod(2, 1, 1, 1) + "10\r.3\ry" + " ");
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.screen_log.find(" 19          38.00 "), std::string::npos);
  EXPECT_NE(run.FinalRow(4).find(" 20          40.00 "), std::string::npos) << run.LastSnapshot();
  EXPECT_NE(run.FinalRow(9).find(" 25          50.00 "), std::string::npos);
  EXPECT_EQ(run.FinalRow(10).find("26"), std::string::npos);
  EXPECT_EQ(TextAt(run, 22, 4, 25), "Press any key to continue");
}

// The full plot before the model menu and the narrow one behind the critical-point prompts,
// saved as PNG files of 640 x 400 pixels; concentrations fall from 48 to .35 over 24 hours.
TEST_F(SpecifiedTest, DataPlotsAreSavedAsPictures) {
  WriteStudy(0, [](float t) { return 48 * std::exp(-0.20717f * (t - 0.25f)); }, 12);
  ScriptOptions options;
  options.plot_dir = "plots";
  ScriptRun run = RunScripted(RunSpecifiedComputation, "felkspec",
                              UpToMethod(2, 2, 1, 2), options);
  EXPECT_EQ(run.status, 3);
  std::vector<std::string> pngs;
  for (const auto& entry : fs::directory_iterator("plots")) {
    if (entry.path().extension() == ".png") pngs.push_back(entry.path().filename().string());
  }
  std::sort(pngs.begin(), pngs.end());
  EXPECT_EQ(pngs, (std::vector<std::string>{"felkspec-001.png", "felkspec-002.png"}));
  EXPECT_NE(run.screen_log.find("graphics plots/felkspec-002.png"), std::string::npos);
  EXPECT_NE(run.LastSnapshot().find("Selection of Critical Point"), std::string::npos);
  EXPECT_NE(run.LastSnapshot().find("Critical Point  :"), std::string::npos);
}

// The real executable in the script console: keys piped into it, a whole Marquardt fit, the
// record stored and the launcher started in its place (here a stand-in that leaves a mark).
TEST_F(SpecifiedTest, PipedKeysIntoTheExecutable) {
  const char* bin = std::getenv("FELK_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  WriteStudy(0, Scattered);
  fs::create_directories("bin");
  fs::copy_file(fs::path(bin) / "felkspec", "bin/felkspec");
  { std::ofstream("bin/felk") << "#!/bin/sh\necho started >felk_started\n"; }
  fs::permissions("bin/felk", fs::perms::owner_all);
  const std::string command =
      "printf 'study\\ry3\\ry31\\ry2y 2\\ry1y.0001\\ry3y  ' | FELK_CONSOLE=script "
      "FELK_SCREEN_LOG=screens.txt FELK_CLOCK='2026-12-22 10:30:00' bin/felkspec "
      ">out.txt 2>err.txt";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(fs::exists("felk_started"));
  std::ifstream in("screens.txt");
  const std::string log(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(log.find("SPECIFIED COMPUTATION    10:30:00 12-22-2026"), std::string::npos);
  EXPECT_NE(log.find("=== felkspec 1 text"), std::string::npos);
  EXPECT_NE(log.find("  The END of calculation"), std::string::npos);
  EXPECT_NE(log.find("! tone 400 5"), std::string::npos);
  ResultsRecord r = ReadResult(31);
  EXPECT_EQ(r.DataNo, 3);
  EXPECT_EQ(r.AlgorithmCode, 1);
  EXPECT_EQ(r.ModelNo, 2);
  EXPECT_TRUE(r.HasResult());
}

}  // namespace
}  // namespace felk
