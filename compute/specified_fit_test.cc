/*
 * Checks that a fit and a moments computation can run without a screen and leave their results in
 * a chosen record of a results file. A workspace gets the exact curve of known parameters, is
 * moved away from them and goes to FitAndStore or MomentsAndStore. The record is then read back
 * from disk and compared with the known values, while a counting observer shows how often each
 * stage was reported.
 */
#include "compute/specified_fit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/engine_test_util.h"
#include "study_files/results_file.h"
#include "testing/scratch_dir.h"

namespace felk::specified {
namespace {

// Counts what the computation reports, without any screen.
struct Tally : SpecifiedObserver {
  int fits = 0, evaluations = 0, moments = 0;
  void FitStarting(const FitWorkspace&) override { ++fits; }
  void FitEvaluated(const FitWorkspace&) override { ++evaluations; }
  void MomentsComputed(const MomentsResult&) override { ++moments; }
};

FitWorkspace OneCompartmentCurve() {
  FitWorkspace ws = testing::MakeWorkspace(
      {.ModelNo = 1, .RouteCode = kIntravenous, .Params = {10, 0.5f},
       .Times = {0.5f, 1, 2, 3, 4, 6, 8}, .Dose = 100});
  // The curve is computed while Params still holds 10 and 0.5, so this must come before the start
  // values 8 and 0.3 are set.
  testing::FillWithModelCurve(ws);
  ws.Params[1] = 8;  // the fit starts away from the curve
  ws.Params[2] = 0.3f;
  ws.WeightCode = kWeightOne;
  ws.ConvergentPrecision = 0.0001f;
  return ws;
}

ResultsRecord Stored(int record_no) {
  // Opens the file anew for each call, so the checks see what reached the disk.
  ResultsFile file;
  EXPECT_TRUE(file.OpenForReading("S.OUT").ok);
  ResultsRecord r;
  EXPECT_TRUE(file.Read(record_no, r).ok);
  return r;
}

TEST(SpecifiedFitTest, FitsAndStoresAtTheChosenRecordWithoutAScreen) {
  const ScratchDir dir;
  FitWorkspace ws = OneCompartmentCurve();
  Tally tally;
  const SpecifiedOutcome outcome = FitAndStore(ws, 1, {"S.OUT", 4, 2}, tally);
  ASSERT_TRUE(outcome.Suitable);
  ASSERT_TRUE(outcome.Stored.ok) << outcome.Stored.message;
  EXPECT_EQ(tally.fits, 1);
  EXPECT_EQ(tally.evaluations, 1);
  const ResultsRecord r = Stored(4);
  EXPECT_EQ(r.DataNo, 2);
  EXPECT_EQ(r.AlgorithmCode, 1);
  EXPECT_NEAR(r.Params[0], 10, 1e-3);
  EXPECT_NEAR(r.Params[1], 0.5, 1e-4);

  const SpecifiedOutcome moments = MomentsAndStore(ws, {"S.OUT", 5, 2}, tally);
  ASSERT_TRUE(moments.Suitable && moments.Stored.ok);
  EXPECT_EQ(tally.moments, 1);
  EXPECT_EQ(Stored(5).AlgorithmCode, kAlgorithmMoments);
  EXPECT_EQ(Stored(5).WeightCode, -1);
}

TEST(SpecifiedFitTest, UnsuitableConditionsStoreNothingAndAFailedWriteIsNamed) {
  const ScratchDir dir;
  FitWorkspace overflowing = OneCompartmentCurve();
  overflowing.Params[2] = -1000;  // exp(1000 t) overflows
  Tally tally;
  const SpecifiedOutcome unsuitable = FitAndStore(overflowing, 1, {"S.OUT", 4, 2}, tally);
  EXPECT_FALSE(unsuitable.Suitable);
  // The refused fit must not even create the file; the directory made next also needs the name to
  // be free.
  EXPECT_FALSE(std::filesystem::exists("S.OUT"));

  std::filesystem::create_directories("S.OUT");  // a results file that cannot be opened
  FitWorkspace ws = OneCompartmentCurve();
  const SpecifiedOutcome failed = FitAndStore(ws, 0, {"S.OUT", 4, 2}, tally);
  // The fit itself succeeded and only the writing failed, so Suitable stays true and Stored
  // carries the error.
  EXPECT_TRUE(failed.Suitable);
  EXPECT_FALSE(failed.Stored.ok);
  EXPECT_NE(failed.Stored.message.find("S.OUT"), std::string::npos) << failed.Stored.message;
}

}  // namespace
}  // namespace felk::specified
