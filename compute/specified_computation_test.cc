/*
 * Runs the specified computation end to end on real files, S.INP for the data and S.OUT for the
 * results. WriteCurve makes a noise-free curve with known parameters, FitChoices gives answers
 * that start away from them, and Tally counts the observer calls. Stored then reads back what
 * reached the results file. The failure test tells apart the three ways out: unsuitable
 * conditions, unreadable data and a failed store.
 */
#include "compute/specified_computation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "codes/study_codes.h"
#include "testing/compute_test_util.h"

namespace felk::specified {
namespace {

// Data record 2 of S.INP: a one-compartment i.v. curve C = 10 exp(-0.5 t), dose 100.
void WriteCurve() {
  CtRecord record;
  record.DataNo = 2;
  record.RouteCode = kIntravenous;
  record.Dose = 100;
  const float times[] = {0.5f, 1, 2, 3, 4, 6, 8};
  record.PairCount = 7;
  for (int k = 0; k < record.PairCount; ++k) {
    // Exact values of the curve, for example 10 exp(-0.25) = 7.79 at t = 0.5, so a fit has to come
    // back to 10 and 0.5.
    record.Times[k] = times[k];
    record.Concentrations[k] = 10 * std::exp(-0.5f * times[k]);
  }
  DataFile file;
  ASSERT_TRUE(file.Open("S.INP", /*create=*/true).ok);
  // Record 1 stays without points; the failure test asks for it to provoke a read error.
  ASSERT_TRUE(file.Write(1, CtRecord{}).ok);
  ASSERT_TRUE(file.Write(2, record).ok);
  file.Close();
}

SpecifiedChoices FitChoices(int algorithm_code) {
  SpecifiedChoices c;
  c.DataFile = "S.INP";
  c.ResultsFile = "S.OUT";
  c.DataNo = 2;
  // Differs from DataNo 2, so mixing up the two record numbers would be noticed.
  c.StoringRecordNo = 4;
  c.AlgorithmCode = algorithm_code;
  c.ModelNo = 1;
  c.WeightCode = kWeightOne;
  c.Precision = 0.0001f;
  c.ParamCount = 2;
  c.InitialParams[1] = 8;  // away from the curve
  c.InitialParams[2] = 0.3f;
  return c;
}

// Counts calls to show which path ran: a fit, the moments or the refusal.
struct Tally : SpecifiedObserver {
  int fits = 0, moments = 0, unsuitable = 0;
  void FitStarting(const FitWorkspace&) override { ++fits; }
  void MomentsComputed(const MomentsResult&) override { ++moments; }
  void Unsuitable() override { ++unsuitable; }
};

ResultsRecord Stored(int record_no) { return testing::ReadResult("S.OUT", record_no); }

// The answers alone, without a screen, give the record: the study's data record is read, the
// curve fitted from the given initial values by each fitter, or its moments formed.
TEST(SpecifiedComputationTest, ComputesTheChosenRecordOfTheStudy) {
  const ScratchDir dir;
  WriteCurve();
  // Every pass stores at record 4 again, so the AlgorithmCode check also proves that the record
  // was replaced.
  for (int algorithm : {0, 1, 2}) {
    SCOPED_TRACE(algorithm);
    Tally tally;
    const Status status = ComputeSpecified(FitChoices(algorithm), tally);
    ASSERT_TRUE(status.ok) << status.message;
    EXPECT_EQ(tally.fits, 1);
    const ResultsRecord r = Stored(4);
    EXPECT_EQ(r.DataNo, 2);
    EXPECT_EQ(r.AlgorithmCode, algorithm);
    EXPECT_EQ(r.ModelNo, 1);
    EXPECT_NEAR(r.Params[0], 10, 1e-2);
    EXPECT_NEAR(r.Params[1], 0.5, 1e-3);
  }
  SpecifiedChoices moments = FitChoices(kAlgorithmMoments);
  // The fit conditions are still filled in but unused; a record of its own keeps the moments apart
  // from the last fit.
  moments.StoringRecordNo = 5;
  Tally tally;
  ASSERT_TRUE(ComputeSpecified(moments, tally).ok);
  EXPECT_EQ(tally.moments, 1);
  EXPECT_EQ(tally.fits, 0);
  EXPECT_EQ(Stored(5).AlgorithmCode, kAlgorithmMoments);
  EXPECT_EQ(Stored(5).DataNo, 2);
}

TEST(SpecifiedComputationTest, FailuresComeBackAsTheMessageToShow) {
  const ScratchDir dir;
  WriteCurve();
  {
    SpecifiedChoices c = FitChoices(1);
    // Already at the first time, 0.5, the exponent is 500, and a float overflows beyond about 88.
    c.InitialParams[2] = -1000;  // exp(1000 t) overflows
    Tally tally;
    const Status status = ComputeSpecified(c, tally);
    EXPECT_EQ(status.message, kUnsuitableMessage);
    EXPECT_EQ(tally.unsuitable, 1);
    // Holds only while no earlier block has made S.OUT, so this block must stay ahead of the one
    // that creates it as a directory.
    EXPECT_FALSE(std::filesystem::exists("S.OUT"));
  }
  {
    SpecifiedChoices c = FitChoices(1);
    c.DataNo = 1;  // a record without points
    Tally tally;
    const Status status = ComputeSpecified(c, tally);
    EXPECT_EQ(status.message, "No data in record 1 of S.INP");
    // The read fails before a workspace is set up, so no fit is announced.
    EXPECT_EQ(tally.fits, 0);
  }
  {
    std::filesystem::create_directories("S.OUT");  // a results file that cannot be opened
    Tally tally;
    const Status status = ComputeSpecified(FitChoices(0), tally);
    EXPECT_FALSE(status.ok);
    // The fit itself succeeded and only the storing failed, so the observer is not told of
    // unsuitable conditions.
    EXPECT_EQ(tally.unsuitable, 0);
    EXPECT_NE(status.message.find("S.OUT"), std::string::npos) << status.message;
  }
}

}  // namespace
}  // namespace felk::specified
