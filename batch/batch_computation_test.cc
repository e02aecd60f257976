/*
 * Runs the whole batch program on scripted keys in a scratch directory, then checks the records it
 * leaves and parts of the screen. Each test writes a study, types its name and the choices for its
 * groups, and reads records back by number. The expected numbers follow one scheme: with G groups,
 * B mean-data records per group and S subjects, the fits start at G * B + 1 and the moments S
 * records later.
 */
#include "batch/batch_computation.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/fault_injection.h"
#include "testing/compute_test_util.h"
#include "testing/test_console.h"

namespace felk {
namespace {

using testing::Curve;
using testing::Exponentials;
using testing::ExpectFailure;
using testing::ExpectFinite;
using testing::GroupFixture;
using testing::ReadResult;
using testing::SampleTimes;

// The keys are the program's whole input. Tests that end on an error message add a blank after the
// last choice.
ScriptRun RunBatch(const std::string& keys) {
  return RunScripted(RunBatchComputation, "felkbat", keys);
}

// Keys choosing model `model` and weight key `weight` for one group.
std::string Choose(int model, char weight) {
  // Choose(7, '2') gives 7, Enter, y, 2, y: the model is a typed line, while the weight and both
  // confirmations are single keys.
  return std::to_string(model) + "\ry" + weight + "y";
}

// The amplitudes are opposite, so the two terms cancel where both exponentials equal 1. The scale
// changes the height of the curve and leaves its rates alone.
Curve Oral(float scale) {
  return Exponentials(SampleTimes(), {{-12 * scale, 2.0f}, {12 * scale, 0.25f}}, 0.1f);
}

// Groups of 3 and 2 subjects; data records 3-7 hold the subjects.
std::vector<GroupFixture> ThreeAndTwo(Curve (*curve)(float)) {
  // The two mean curves take data records 1 and 2, which is why the subjects begin at 3.
  return {{100, 0, curve(1), {curve(1), curve(1.2f), curve(.8f)}},
          {200, 0, curve(2), {curve(2), curve(2.5f)}}};
}

// Checks the fits and moments of consecutive subjects. Both blocks follow the order of the data
// records, so a subject's moments lie `subjects` records after its fit: with first_fit 15 and 5
// subjects, subject 1 has records 15 and 20.
void ExpectSubjectRecords(const std::string& file, int first_fit, int subjects, int first_data,
                          int model, int param_count, int weight_code) {
  for (int s = 0; s < subjects; ++s) {
    SCOPED_TRACE("subject " + std::to_string(s + 1));
    const ResultsRecord fit = ReadResult(file, first_fit + s);
    EXPECT_EQ(fit.RecordNo, first_fit + s);
    EXPECT_EQ(fit.DataNo, first_data + s);
    EXPECT_EQ(fit.ModelNo, model);
    EXPECT_EQ(fit.ParamCount, param_count);
    EXPECT_EQ(fit.WeightCode, weight_code);
    // Either fitter may give the final result, so the test accepts both codes and rejects the
    // others.
    EXPECT_TRUE(fit.AlgorithmCode == kAlgorithmMarquardt || fit.AlgorithmCode == kAlgorithmSimplex)
        << fit.AlgorithmCode;
    EXPECT_EQ(fit.CompartmentCount, 1);
    ExpectFinite(fit);
    const ResultsRecord moments = ReadResult(file, first_fit + subjects + s);
    EXPECT_EQ(moments.RecordNo, first_fit + subjects + s);
    EXPECT_EQ(moments.DataNo, first_data + s);
    EXPECT_EQ(moments.AlgorithmCode, kAlgorithmMoments);
    EXPECT_EQ(moments.ParamCount, 5);
    EXPECT_EQ(moments.ModelNo, model);  // those of the subject's fit
    EXPECT_EQ(moments.WeightCode, weight_code);
    ExpectFinite(moments);
  }
}

TEST(BatchComputation, ModelSevenFillsFifteenToTwentyFour) {
  ScratchDir dir("model7");
  testing::WriteStudy("ORAL", 2, ThreeAndTwo(Oral));
  const ScriptRun run = RunBatch("oral\ry" + Choose(7, '2') + Choose(7, '2'));
  EXPECT_EQ(run.started_program, "felk");
  // Two groups of 7 mean-data records put the fits at 15 to 19 and the moments at 20 to 24. Weight
  // key 2 is stored as code 1.
  ExpectSubjectRecords("ORAL.out", 15, 5, 3, 7, 3, 1);
  EXPECT_EQ(testing::ResultsRecordCount("ORAL.out"), 24);
  EXPECT_EQ(ReadResult("ORAL.out", 14).RecordNo, 0);  // the mean-data region is not touched
}

Curve MmOral(float scale) {
  return testing::MichaelisMenten(SampleTimes(), 2, 100 * scale, {1, 2, 10, 1.5f});
}

// With model 10 in both groups, each has 3 + 1 mean-data records, so the subjects start at 2 * 4 +
// 1 = 9. Fit n belongs to data record n - 6, and its moments are 5 records further on.
TEST(BatchComputation, MichaelisMentenModelsFillNineToEighteen) {
  ScratchDir dir("model10");
  testing::WriteStudy("MMORAL", 2, ThreeAndTwo(MmOral));
  RunBatch("mmoral\ry" + Choose(10, '1') + Choose(10, '1'));
  // The route's variant is integrated: four parameters for the extravascular route.
  for (int n = 9; n <= 13; ++n) {
    const ResultsRecord fit = ReadResult("MMORAL.out", n);
    EXPECT_EQ(fit.RecordNo, n);
    EXPECT_EQ(fit.DataNo, n - 6);
    EXPECT_EQ(fit.ModelNo, 10);
    EXPECT_EQ(fit.ParamCount, 4);
    EXPECT_EQ(fit.WeightCode, 0);
    const ResultsRecord moments = ReadResult("MMORAL.out", n + 5);
    EXPECT_EQ(moments.DataNo, n - 6);
    EXPECT_EQ(moments.AlgorithmCode, kAlgorithmMoments);
  }
  EXPECT_EQ(testing::ResultsRecordCount("MMORAL.out"), 18);
}

// Once the mean data are computed, the subjects follow the numbering record 1 gives the output
// program: a linear study fitted with model 10 keeps its mean-data records 1-14.
TEST(BatchComputation, MeanDataComputedLinearlyAreNotOverwritten) {
  ScratchDir dir("after_auto");
  testing::WriteStudy("MMORAL", 2, ThreeAndTwo(MmOral));
  ResultsRecord mean_fit;
  mean_fit.ModelNo = 6;
  mean_fit.ParamCount = 4;
  mean_fit.AlgorithmCode = kAlgorithmMarquardt;
  // A linear model in record 1 marks the mean data as computed linearly. The mean-data region is
  // then 2 * 7 = 14 records long although the subjects use model 10.
  ASSERT_TRUE(StoreResultsRecord("MMORAL.out", 1, mean_fit).ok);
  RunBatch("mmoral\ry" + Choose(10, '1') + Choose(10, '1'));
  EXPECT_EQ(ReadResult("MMORAL.out", 1).ModelNo, 6);
  // Under the numbering for model 10 alone, the fits would have landed on 9 to 13, inside this
  // region.
  for (int n = 2; n <= 14; ++n) EXPECT_EQ(ReadResult("MMORAL.out", n).RecordNo, 0) << n;
  for (int n = 15; n <= 19; ++n) {
    EXPECT_EQ(ReadResult("MMORAL.out", n).ModelNo, 10) << n;
    EXPECT_EQ(ReadResult("MMORAL.out", n + 5).AlgorithmCode, kAlgorithmMoments) << n;
  }
}

// Groups with a Michaelis-Menten and a linear model share the linear numbering, so that one
// group's records never overwrite another's: G = 2, S = 20, fits 21-40 and moments 41-60.
TEST(BatchComputation, MixedModelsKeepTheirRecordsApart) {
  ScratchDir dir("mixed");
  const Curve iv = Exponentials(SampleTimes(), {{10, 0.3f}});
  const std::vector<Curve> ten(10, iv);
  testing::WriteStudy("MIXED", 0, {{100, 0, iv, ten}, {100, 0, iv, ten}});
  // One linear group is enough for the linear numbering: 2 * 10 = 20 mean-data records, so the
  // first fit is record 21.
  RunBatch("mixed\ry" + Choose(10, '1') + Choose(1, '1'));
  EXPECT_EQ(testing::ResultsRecordCount("MIXED.out"), 60);
  for (int s = 0; s < 20; ++s) {
    SCOPED_TRACE(s);
    const ResultsRecord fit = ReadResult("MIXED.out", 21 + s);
    EXPECT_EQ(fit.DataNo, 3 + s);
    // The first ten subjects are group 1 with model 10, the other ten group 2 with model 1.
    EXPECT_EQ(fit.ModelNo, s < 10 ? 10 : 1);
    EXPECT_EQ(ReadResult("MIXED.out", 41 + s).DataNo, 3 + s);
  }
}

TEST(BatchComputation, GroupWithoutSubjectsIsSkipped) {
  ScratchDir dir("empty");
  const Curve iv = Exponentials(SampleTimes(), {{10, 0.3f}});
  testing::WriteStudy("GAP", 0, {{100, 0, iv, {iv, iv}}, {100, 0, iv, {}}, {100, 0, iv, {iv}}});
  // Three choices are typed, since group 2 is asked although it has no subjects. Data records 1 to
  // 3 are the mean curves, 4 and 5 the subjects of group 1, so group 3 continues at 6.
  RunBatch("gap\ry" + Choose(1, '1') + Choose(2, '1') + Choose(1, '3'));
  // B = 10, G = 3: fits 31-33, moments 34-36; group 3's subject is data record 6.
  EXPECT_EQ(testing::ResultsRecordCount("GAP.out"), 36);
  EXPECT_EQ(ReadResult("GAP.out", 33).DataNo, 6);
  EXPECT_EQ(ReadResult("GAP.out", 33).WeightCode, 2);
  // The curve decays with rate 0.3, and model 1 must find that rate again in Params[1].
  EXPECT_NEAR(ReadResult("GAP.out", 31).Params[1], 0.3, 1e-3);
  EXPECT_EQ(ReadResult("GAP.out", 36).DataNo, 6);
  // Record 30 is the last one of the mean-data region, which this run must leave empty.
  EXPECT_EQ(ReadResult("GAP.out", 30).RecordNo, 0);
}

TEST(BatchComputation, TooFewPointsForMichaelisMentenIsAModelSelectionError) {
  ScratchDir dir("mmshort");
  // Three points are fewer than the Michaelis-Menten estimate accepts, so no fitter gets to run.
  const Curve shortc{{1, 2, 4}, {8, 4, 1}};
  testing::WriteStudy("INF", 1, {{100, 0.5f, shortc, {shortc}}});
  const ScriptRun run = RunBatch("inf\ry" + Choose(11, '1'));
  EXPECT_NE(run.screen_log.find("** MODEL SELECTION ERROR **"), std::string::npos);
  EXPECT_EQ(run.final_screen[0][29].fg, 13 + 16);  // blinking light magenta at (1, 30)
  ASSERT_FALSE(run.sounds.empty());
  EXPECT_EQ(run.sounds.front(), "beep");
  // B = 4, G = 1: the fit record 5 is a failure, the moments follow in record 6.
  const ResultsRecord fit = ReadResult("INF.out", 5);
  ExpectFailure(fit);
  EXPECT_EQ(fit.RecordNo, 5);
  EXPECT_EQ(fit.DataNo, 2);
  EXPECT_EQ(fit.ModelNo, 11);
  EXPECT_EQ(fit.ParamCount, 3);
  EXPECT_EQ(fit.CompartmentCount, 0);
  // The moments come from the curve and not from the fit, so a subject whose fit failed still gets
  // this second record.
  const ResultsRecord moments = ReadResult("INF.out", 6);
  EXPECT_EQ(moments.RecordNo, 6);
  EXPECT_EQ(moments.DataNo, 2);
  EXPECT_EQ(moments.ParamCount, 5);
  // Moments of such a short curve may succeed or fail. The test accepts both, because the place
  // and shape of the record matter here.
  EXPECT_TRUE(moments.AlgorithmCode == kAlgorithmMoments ||
              moments.AlgorithmCode == kAlgorithmFailed);
}

// Models outside 1-12 and unconfirmed answers are asked again; the weight takes only 1-3.
TEST(BatchComputation, ChoicesAreAskedAgain) {
  ScratchDir dir("choices");
  const Curve iv = Exponentials(SampleTimes(), {{10, 0.3f}});
  testing::WriteStudy("IV", 0, {{100, 0, iv, {iv}}});
  // In order: the name nope is refused and IV accepted; 13, 0 and abc are dropped without a
  // confirmation; model 2 is refused and 1 accepted; the keys x and 9 are ignored; weight 3 is
  // refused and 1 accepted.
  const ScriptRun run = RunBatch("nope\rnIV\ry13\r0\rabc\r2\rn1\ry" "x9" "3n" "1y");
  EXPECT_EQ(run.started_program, "felk");
  const ResultsRecord fit = ReadResult("IV.out", 11);
  EXPECT_EQ(fit.ModelNo, 1);
  EXPECT_EQ(fit.WeightCode, 0);
  EXPECT_EQ(fit.DataNo, 2);
  EXPECT_EQ(run.FinalRow(1).substr(0, 17), "  FELK   File :IV");
}

// A subject of 25 points lists its points 20 to 25 on rows 4 to 9.
TEST(BatchComputation, LongCurveListsPointsFromTwenty) {
  ScratchDir dir("long");
  std::vector<float> t;
  // The times run from 0.5 to 12.5 in steps of 0.5.
  for (int k = 1; k <= 25; ++k) t.push_back(0.5f * static_cast<float>(k));
  const Curve longc = Exponentials(t, {{10, 0.2f}});
  testing::WriteStudy("LONG", 0, {{100, 0, longc, {longc}}});
  const ScriptRun run = RunBatch("long\ry" + Choose(1, '1'));
  using testing::ScreenText;
  EXPECT_EQ(ScreenText(run, 3, 44, 77), "No.           Time           Conc.");
  EXPECT_EQ(ScreenText(run, 4, 43, 44), "20");
  EXPECT_EQ(ScreenText(run, 9, 43, 44), "25");
  // Point 25 ends the list, so the next row is blank over the 37 columns from 41 to 77.
  EXPECT_EQ(ScreenText(run, 10, 41, 77), std::string(37, ' '));
  EXPECT_EQ(run.final_screen[3][42].fg, 12);
  EXPECT_EQ(ReadResult("LONG.out", 11).AlgorithmCode, kAlgorithmMarquardt);
}

// A disk that is full at the first fit record stops the run there, naming the results file,
// which is not created; the screen at that moment shows the subject's fit as it ran.
TEST(BatchComputation, ScreenOfTheFirstSubject) {
  ScratchDir dir("screen");
  testing::WriteStudy("ORAL", 2, {{100, 0, Oral(1), {Oral(1)}}});
  // The first write fails, so the run ends before the moments clear the left panel, and the fit's
  // display can still be checked.
  FaultSeam full_disk({FaultOp::kWrite, 1, ENOSPC});
  const ScriptRun run = RunBatch("oral\ry" + Choose(7, '2') + " ");
  EXPECT_EQ(run.started_program, "felk");
  struct Text {
    int row, col, fg;
    const char* text;
  };
  // The colours are numbers: 11 light cyan, 12 light red, 13 light magenta, 14 yellow and 15
  // bright white. The numbers shown have a blank on both sides, which the expected texts include.
  for (const Text& t : std::initializer_list<Text>{
           {1, 10, 12, "File :oral"},
           {3, 4, 14, "Group No. : 1 "},
           {4, 4, 14, "Model No. : 7 "},
           {3, 18, 13, "Subject No. : 1 "},
           {5, 4, 13, "Weighing Factor :1/C        "},
           {6, 4, 11, "Number of Parameters : 3 "},
           {8, 4, 11, "No of iterations  : "},
           {8, 25, 11, "Sum of Squares"},
           {12, 4, 15, "  **  Marquardt Method  **  "},
           {19, 4, 11, "Precision : .001 "},
           {17, 4, 11, "code2%: 8 "},  // B = 7, G = 1
           {3, 44, 12, "No.           Time           Conc."},
           {4, 43, 12, " 1"},
       }) {
    const std::string s(t.text);
    EXPECT_EQ(testing::ScreenText(run, t.row, t.col, t.col + static_cast<int>(s.size()) - 1), s);
    // Rows and columns count from 1 on the screen and from 0 in final_screen.
    const Cell& cell =
        run.final_screen[static_cast<std::size_t>(t.row - 1)][static_cast<std::size_t>(t.col - 1)];
    EXPECT_EQ(cell.fg, t.fg) << t.text;
    EXPECT_EQ(cell.bg, 1) << t.text;
  }
  EXPECT_EQ(run.final_screen[9][9].fg, 12);  // the iteration line
  EXPECT_NE(testing::ScreenText(run, 21, 4, 38).find("oral.out"), std::string::npos);
}

TEST(BatchComputation, MissingSubjectRecordStopsAndKeepsEarlierRecords) {
  ScratchDir dir("missing");
  const Curve iv = Exponentials(SampleTimes(), {{10, 0.3f}});
  testing::WriteStudy("MISS", 0, {{100, 0, iv, {iv}}});
  StudyTitle title;
  ASSERT_TRUE(ReadTitle("MISS.TIT", title).ok);
  // The title now announces two subjects, while the data file ends after the mean curve and one
  // subject. Loading data record 3 must fail once subject 1 is stored.
  title.GroupTable[0].SubjectCount = 2;
  ASSERT_TRUE(WriteTitle("MISS.TIT", title).ok);
  const ScriptRun run = RunBatch("miss\ry" + Choose(1, '1') + " ");
  EXPECT_NE(run.screen_log.find("No data in record 3 of miss.INP"), std::string::npos);
  EXPECT_EQ(run.started_program, "felk");
  // Subject 1: fit 11 and moments 13 (S = 2); nothing for subject 2.
  EXPECT_TRUE(ReadResult("MISS.out", 11).HasResult());
  EXPECT_TRUE(ReadResult("MISS.out", 13).HasResult());
  EXPECT_EQ(ReadResult("MISS.out", 12).RecordNo, 0);
  // S comes from the title, so subject 1's moments go to 11 + 2 = 13 and leave an empty record at
  // 12, where subject 2's fit would have gone.
  EXPECT_EQ(testing::ResultsRecordCount("MISS.out"), 13);
}

}  // namespace
}  // namespace felk
