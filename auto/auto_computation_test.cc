#include "auto/auto_computation.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/fault_injection.h"
#include "testing/compute_test_util.h"
#include "testing/test_console.h"
#include "study_files/study_names.h"

namespace felk {
namespace {

using testing::Curve;
using testing::ExpectFailure;
using testing::ExpectFinite;
using testing::Exponentials;
using testing::GroupFixture;
using testing::ReadResult;
using testing::SampleTimes;

ScriptRun RunAuto(const std::string& keys) {
  return RunScripted(RunAutoComputation, "felkauto", keys);
}

// The checks every fit record shares: its place, data record, weight, model and result.
void ExpectFit(const ResultsRecord& r, int record_no, int data_no, int weight_code, int model,
               int param_count, int compartments) {
  SCOPED_TRACE("record " + std::to_string(record_no));
  EXPECT_EQ(r.RecordNo, record_no);
  EXPECT_EQ(r.DataNo, data_no);
  EXPECT_EQ(r.WeightCode, weight_code);
  EXPECT_EQ(r.ModelNo, model);
  EXPECT_EQ(r.ParamCount, param_count);
  EXPECT_EQ(r.CompartmentCount, compartments);
  EXPECT_TRUE(r.AlgorithmCode == kAlgorithmMarquardt || r.AlgorithmCode == kAlgorithmSimplex)
      << r.AlgorithmCode;
  ExpectFinite(r);
  EXPECT_GE(r.Wss, 0);
  EXPECT_GT(r.ConvergentPrecision, 0);
}

void ExpectMoments(const ResultsRecord& r, int record_no, int data_no, int model) {
  SCOPED_TRACE("moments record " + std::to_string(record_no));
  EXPECT_EQ(r.RecordNo, record_no);
  EXPECT_EQ(r.DataNo, data_no);
  EXPECT_EQ(r.AlgorithmCode, kAlgorithmMoments);
  EXPECT_EQ(r.ParamCount, 5);
  EXPECT_EQ(r.WeightCode, 2);  // what the group's last fit left
  EXPECT_EQ(r.ModelNo, model);
  ExpectFinite(r);
  EXPECT_GT(r.Params[0], 0);  // S0
  EXPECT_GT(r.Params[3], 0);  // K
}

Curve TwoCompartment(float scale) {
  return Exponentials(SampleTimes(), {{10 * scale, 1.5f}, {2 * scale, 0.2f}});
}

TEST(AutoComputation, RouteZeroTwoGroupsFillRecordsOneToTwenty) {
  ScratchDir dir("route0");
  testing::WriteStudy("IVSTUDY", 0,
                      {{100, 0, TwoCompartment(1), {}}, {200, 0, TwoCompartment(2), {}}});
  const ScriptRun run = RunAuto("ivstudy\ry");
  EXPECT_EQ(run.started_program, "felk");
  for (int g = 1; g <= 2; ++g) {
    for (int w = 1; w <= 3; ++w) {
      for (int c = 1; c <= 3; ++c) {
        const int n = (g - 1) * 9 + (w - 1) * 3 + c;
        ExpectFit(ReadResult("IVSTUDY.out", n), n, g, w - 1, c, 2 * c, c);
      }
    }
    ExpectMoments(ReadResult("IVSTUDY.out", 18 + g), 18 + g, g, 4);
    // Besides the moments, the record holds what the group's last fit (weight 1/C^2, three
    // compartments) left.
    const ResultsRecord last = ReadResult("IVSTUDY.out", g * 9);
    const ResultsRecord moments = ReadResult("IVSTUDY.out", 18 + g);
    EXPECT_EQ(moments.CompartmentCount, last.CompartmentCount);
    EXPECT_EQ(moments.Wss, last.Wss);
    EXPECT_EQ(moments.Aic, last.Aic);
    EXPECT_EQ(moments.ConvergentPrecision, last.ConvergentPrecision);
    EXPECT_EQ(moments.MaxRelErrorPct, last.MaxRelErrorPct);
  }
  EXPECT_EQ(testing::ResultsRecordCount("IVSTUDY.out"), 20);
}

TEST(AutoComputation, ExtravascularModelsTakeAlternateRecords) {
  ScratchDir dir("route2");
  const Curve curve = Exponentials(SampleTimes(), {{-12, 2.0f}, {12, 0.25f}}, 0.1f);
  testing::WriteStudy("ORAL", 2, {{100, 0, curve, {}}});
  const ScriptRun run = RunAuto("oral\ry");
  for (int w = 1; w <= 3; ++w) {
    const ResultsRecord one = ReadResult("ORAL.out", 2 * w - 1);
    ASSERT_TRUE(one.ModelNo == 6 || one.ModelNo == 7) << one.ModelNo;
    ExpectFit(one, 2 * w - 1, 1, w - 1, one.ModelNo, one.ModelNo == 6 ? 4 : 3, 1);
    const ResultsRecord two = ReadResult("ORAL.out", 2 * w);
    if (two.AlgorithmCode == kAlgorithmFailed) continue;
    ASSERT_TRUE(two.ModelNo == 8 || two.ModelNo == 9) << two.ModelNo;
    ExpectFit(two, 2 * w, 1, w - 1, two.ModelNo, two.ModelNo == 8 ? 6 : 5, 2);
  }
  ExpectMoments(ReadResult("ORAL.out", 7), 7, 1, 10);
}

// A negative lag time of the one-compartment estimate fits model 7 at every weight; each
// weight starts again from model 6.
TEST(AutoComputation, NegativeLagTimeFitsModelSevenAtEveryWeight) {
  ScratchDir dir("nolag");
  const Curve curve = Exponentials(SampleTimes(), {{-12, 2.0f}, {12, 0.25f}}, -0.3f);
  testing::WriteStudy("EARLY", 2, {{100, 0, curve, {}}});
  RunAuto("early\ry");
  for (int w = 1; w <= 3; ++w) {
    ExpectFit(ReadResult("EARLY.out", 2 * w - 1), 2 * w - 1, 1, w - 1, 7, 3, 1);
    // Model 7 cannot follow the early start exactly; its elimination rate stays close.
    EXPECT_NEAR(ReadResult("EARLY.out", 2 * w - 1).Params[1], 0.25, 0.05);
  }
  ExpectMoments(ReadResult("EARLY.out", 7), 7, 1, 10);
}

// Three points: the one-compartment model is fitted; the models that need 4 and 6 points give
// failure records with their compartment counts; with too few points for the test of
// Michaelis-Menten kinetics the group is linear.
TEST(AutoComputation, ThreePointsFitModelOneOnly) {
  ScratchDir dir("three");
  testing::WriteStudy("SHORT", 0, {{100, 0, Exponentials({1, 2, 4}, {{10, 0.5f}}), {}}});
  RunAuto("short\ry");
  for (int w = 1; w <= 3; ++w) {
    const int base = (w - 1) * 3;
    ExpectFit(ReadResult("SHORT.out", base + 1), base + 1, 1, w - 1, 1, 2, 1);
    for (int c = 2; c <= 3; ++c) {
      const ResultsRecord r = ReadResult("SHORT.out", base + c);
      SCOPED_TRACE(base + c);
      ExpectFailure(r);
      EXPECT_EQ(r.RecordNo, base + c);
      EXPECT_EQ(r.DataNo, 1);
      EXPECT_EQ(r.ModelNo, c);
      EXPECT_EQ(r.ParamCount, 2 * c);
      EXPECT_EQ(r.CompartmentCount, c);
      EXPECT_EQ(r.WeightCode, w - 1);
    }
  }
  EXPECT_EQ(ReadResult("SHORT.out", 10).DataNo, 1);
}

// Data from a Michaelis-Menten curve are fitted with the route's nonlinear model, one record per
// weight; the kind decided on group 1 holds for group 2 even though its data are first-order.
TEST(AutoComputation, MichaelisMentenStudyUsesThreeRecordsPerGroup) {
  ScratchDir dir("mm");
  const std::vector<float> t = {.5f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12};
  const Curve mm = testing::MichaelisMenten(t, 0, 1000, {10, 2, 10});
  testing::WriteStudy("MMSTUDY", 0, {{1000, 0, mm, {}}, {100, 0, TwoCompartment(1), {}}});
  const ScriptRun run = RunAuto("mmstudy\ry");
  for (int g = 1; g <= 2; ++g) {
    for (int w = 1; w <= 3; ++w) {
      const int n = (g - 1) * 3 + w;
      const ResultsRecord r = ReadResult("MMSTUDY.out", n);
      if (g == 2 && r.AlgorithmCode == kAlgorithmFailed) continue;
      ExpectFit(r, n, g, w - 1, 10, 3, 1);
    }
    const ResultsRecord m = ReadResult("MMSTUDY.out", 6 + g);
    EXPECT_EQ(m.AlgorithmCode, kAlgorithmMoments);
    EXPECT_EQ(m.ModelNo, 10);
    EXPECT_EQ(m.DataNo, g);
  }
  // The Michaelis-Menten fit of group 1 recovers Vm and Km.
  const ResultsRecord first = ReadResult("MMSTUDY.out", 1);
  EXPECT_NEAR(first.Params[0], 10, 0.1);
  EXPECT_NEAR(first.Params[1], 2, 0.1);
  EXPECT_EQ(testing::ResultsRecordCount("MMSTUDY.out"), 8);
}

// An infusion study of pure first-order elimination is linear: models 4 and 5 in alternate
// records. Records outside the program's own (here a user record 12) are left as they were.
TEST(AutoComputation, InfusionStudyLeavesOtherRecordsAlone) {
  ScratchDir dir("infusion");
  const float T = 0.5f, a = 20, k = 0.3f;
  Curve curve;
  for (float t : SampleTimes()) {
    curve.t.push_back(t);
    curve.c.push_back(t <= T ? a * (1 - std::exp(-k * t))
                             : a * (1 - std::exp(-k * T)) * std::exp(-k * (t - T)));
  }
  testing::WriteStudy("INFUSE", 1, {{100, T, curve, {}}});
  ResultsRecord user;
  user.DataNo = 1;
  user.AlgorithmCode = kAlgorithmHartley;
  user.ModelNo = 4;
  user.ParamCount = 2;
  user.Params[0] = 20;
  user.Params[1] = 0.3f;
  {
    ResultsFile results;
    ASSERT_TRUE(results.Open("INFUSE.OUT").ok);
    ASSERT_TRUE(results.Write(12, user).ok);
  }
  RunAuto("infuse\ry");
  for (int w = 1; w <= 3; ++w) {
    ExpectFit(ReadResult("INFUSE.OUT", 2 * w - 1), 2 * w - 1, 1, w - 1, 4, 2, 1);
    ExpectFit(ReadResult("INFUSE.OUT", 2 * w), 2 * w, 1, w - 1, 5, 4, 2);
  }
  const ResultsRecord one = ReadResult("INFUSE.OUT", 1);
  EXPECT_NEAR(one.Params[0], a, 0.01 * a);
  EXPECT_NEAR(one.Params[1], k, 0.01 * k);
  ExpectMoments(ReadResult("INFUSE.OUT", 7), 7, 1, 6);
  const ResultsRecord kept = ReadResult("INFUSE.OUT", 12);
  EXPECT_EQ(kept.RecordNo, 12);
  EXPECT_EQ(kept.AlgorithmCode, kAlgorithmHartley);
  EXPECT_EQ(kept.Params[1], 0.3f);
  EXPECT_EQ(ReadResult("INFUSE.OUT", 8).RecordNo, 0);
  EXPECT_EQ(testing::ResultsRecordCount("INFUSE.OUT"), 12);
}

TEST(AutoComputation, SimplifiedSystemAsksNothingAndStartsTheOutputProgram) {
  ScratchDir dir("simple");
  ASSERT_TRUE(WriteSimplifiedFlag(1).ok);
  testing::WriteStudy("SIMPLE", 0, {{100, 0, TwoCompartment(1), {{TwoCompartment(1)}}}});
  const ScriptRun run = RunAuto("");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.started_program, "felkout");
  EXPECT_EQ(run.screen_log.find("File Name"), std::string::npos);
  EXPECT_EQ(run.screen_log.find("CALCULATING"), std::string::npos);
  ExpectMoments(ReadResult("SIMPLE.OUT", 10), 10, 1, 4);
}

TEST(AutoComputation, FileNameIsAskedAgainAfterNo) {
  ScratchDir dir("again");
  testing::WriteStudy("IVSTUDY", 0, {{100, 0, TwoCompartment(1), {}}});
  const ScriptRun run = RunAuto("wrong\rxnivstudy\ry");
  EXPECT_EQ(run.started_program, "felk");
  EXPECT_FALSE(std::filesystem::exists("wrong.out"));
  EXPECT_EQ(ReadResult("IVSTUDY.out", 10).AlgorithmCode, kAlgorithmMoments);
  // Heading of the run on row 1.
  EXPECT_EQ(run.FinalRow(1).substr(0, 17), "  FELK   File:ivs");
}

struct ScreenText {
  int row, col, fg;
  const char* text;
};

void ExpectScreen(const ScriptRun& run, std::initializer_list<ScreenText> texts) {
  for (const ScreenText& t : texts) {
    const std::string s(t.text);
    EXPECT_EQ(testing::ScreenText(run, t.row, t.col, t.col + static_cast<int>(s.size()) - 1), s)
        << t.text;
    const Cell& cell =
        run.final_screen[static_cast<std::size_t>(t.row - 1)][static_cast<std::size_t>(t.col - 1)];
    EXPECT_EQ(cell.fg, t.fg) << t.text;
    EXPECT_EQ(cell.bg, 1) << t.text;
  }
}

// A disk that is full at the first record stops the run there, naming the results file, which
// is not created; the screen at that moment shows the first fit of group 1 as it ran.
TEST(AutoComputation, ScreenOfTheFirstFit) {
  ScratchDir dir("screen");
  testing::WriteStudy("IVSTUDY", 0, {{100, 0, TwoCompartment(1), {}}});
  FaultSeam full_disk({FaultOp::kWrite, 1, ENOSPC});
  const ScriptRun run = RunAuto("ivstudy\ry ");
  EXPECT_EQ(run.started_program, "felk");
  ExpectScreen(run, {{1, 10, 13, "File:ivstudy"},
                     {3, 5, 14, "Group No. : 1 "},
                     {4, 5, 10, "Model No. : 1 "},
                     {5, 5, 10, "Number of Parameters : 2 "},
                     {6, 5, 10, "i.v. injection model"},
                     {7, 5, 10, "one compartment model"},
                     {8, 4, 11, "No. of iterations :"},
                     {8, 25, 11, "Sum of Squares"},
                     {12, 4, 14, " ** Marquardt method ** "},
                     {13, 5, 11, "** Weight is 1 **         "},
                     {19, 4, 12, "Precision : .001 "},
                     {3, 44, 12, "No.        Time          Conc. "},
                     {4, 43, 12, " 1"},
                     {22, 4, 14, "Press any key to continue"}});
  EXPECT_EQ(run.final_screen[9][9].fg, 13);  // the Marquardt fitter's iteration line
  EXPECT_NE(testing::ScreenText(run, 21, 4, 38).find("ivstudy.out"), std::string::npos);
  EXPECT_EQ(testing::ScreenText(run, 18, 3, 38), std::string(36, ' '));  // no relaxation
}

// A missing title file or data record stops with a message naming it; the records already
// written stay and nothing is written for the missing one.
TEST(AutoComputation, MissingFilesStopWithAMessage) {
  {
    ScratchDir dir("notitle");
    const ScriptRun run = RunAuto("nosuch\ry ");
    EXPECT_NE(run.screen_log.find("nosuch"), std::string::npos);
    EXPECT_NE(run.screen_log.find("Press any key to continue"), std::string::npos);
    EXPECT_EQ(run.started_program, "felk");
    EXPECT_FALSE(std::filesystem::exists("nosuch.out"));
  }
  {
    ScratchDir dir("norecord");
    testing::WriteStudy("HALF", 0, {{100, 0, TwoCompartment(1), {}}});
    StudyTitle title;
    ASSERT_TRUE(ReadTitle("HALF.TIT", title).ok);
    title.GroupCount = 2;
    title.GroupTable[1] = {0, 100, 0};
    ASSERT_TRUE(WriteTitle("HALF.TIT", title).ok);
    const ScriptRun run = RunAuto("half\ry ");
    EXPECT_NE(run.screen_log.find("No data in record 2 of half.inp"), std::string::npos);
    EXPECT_EQ(run.started_program, "felk");
    // Group 1: fits 1-9 and its moments in record 19; nothing of group 2.
    EXPECT_EQ(testing::ResultsRecordCount("HALF.out"), 19);
    EXPECT_EQ(ReadResult("HALF.out", 9).DataNo, 1);
    EXPECT_EQ(ReadResult("HALF.out", 19).AlgorithmCode, kAlgorithmMoments);
    EXPECT_EQ(ReadResult("HALF.out", 10).RecordNo, 0);
  }
}

}  // namespace
}  // namespace felk
