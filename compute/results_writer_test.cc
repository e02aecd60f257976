/*
 * Checks the three record builders on records held in memory, without a results file. FinishedFit
 * supplies a workspace whose fields hold distinct, finite values, so a swapped or forgotten field
 * shows up. The tests then follow the two outcomes: numbers carried over unchanged, or a failure
 * record that keeps its identifying fields and zeroes the rest. The moments tests build their base
 * record with FitResultsRecord, so they depend on the fit path working.
 */
#include "compute/results_writer.h"

#include <gtest/gtest.h>

#include <limits>

namespace felk {
namespace {

// A finished two-compartment Marquardt fit with weight 1/C.
FitWorkspace FinishedFit() {
  FitWorkspace ws;
  ws.ModelNo = 2;
  ws.ParamCount = 4;
  ws.WeightCode = 1;
  ws.CompartmentCount = 2;
  ws.Wss = 0.25f;
  ws.CorrelationR = 0.99f;
  ws.RSquare = 0.98f;
  ws.GoodnessOfFit = 0.1f;
  ws.MaxAbsError = 0.3f;
  ws.Aic = -12.5f;
  ws.ConvergentPrecision = 0.01f;
  ws.MaxRelErrorPct = 4.5f;
  // Six pairs are filled although ParamCount is 4, so the tests can tell whether the surplus P(5)
  // and P(6) leak into the record.
  for (int k = 1; k <= 6; ++k) {
    ws.Params[k] = static_cast<float>(k);
    ws.StdErrors[k] = k / 10.0f;
  }
  return ws;
}

TEST(ResultsWriter, FitRecordTakesEveryFieldOfTheFit) {
  const ResultsRecord r = FitResultsRecord(FinishedFit(), 7, kAlgorithmMarquardt);
  EXPECT_EQ(r.DataNo, 7);
  EXPECT_EQ(r.AlgorithmCode, kAlgorithmMarquardt);
  EXPECT_EQ(r.WeightCode, 1);
  EXPECT_EQ(r.CompartmentCount, 2);
  EXPECT_EQ(r.Wss, 0.25f);
  EXPECT_EQ(r.CorrelationR, 0.99f);
  EXPECT_EQ(r.RSquare, 0.98f);
  EXPECT_EQ(r.GoodnessOfFit, 0.1f);
  EXPECT_EQ(r.MaxAbsError, 0.3f);
  EXPECT_EQ(r.Aic, -12.5f);
  EXPECT_EQ(r.ConvergentPrecision, 0.01f);
  EXPECT_EQ(r.MaxRelErrorPct, 4.5f);
  EXPECT_EQ(r.ModelNo, 2);
  EXPECT_EQ(r.ParamCount, 4);
  for (int k = 0; k < 4; ++k) {
    // Record index k holds workspace parameter k + 1: Params[0] is P(1) = 1 and StdErrors[3] is
    // SE(4) = 0.4.
    EXPECT_EQ(r.Params[k], k + 1.0f);
    EXPECT_EQ(r.StdErrors[k], (k + 1) / 10.0f);
  }
  // Only the pairs 1..ParamCount are carried.
  EXPECT_EQ(r.Params[4], 0);
  EXPECT_EQ(r.StdErrors[5], 0);
}

// The workspace passed in holds a complete fit, so the zeroes below show that its results are
// dropped and not merely absent.
TEST(ResultsWriter, FailureRecordKeepsModelAndZeroesResults) {
  const ResultsRecord r = FailureResultsRecord(FinishedFit(), 3, 2);
  EXPECT_EQ(r.DataNo, 3);
  EXPECT_EQ(r.AlgorithmCode, kAlgorithmFailed);
  EXPECT_EQ(r.WeightCode, 1);
  EXPECT_EQ(r.CompartmentCount, 2);
  EXPECT_EQ(r.ModelNo, 2);
  EXPECT_EQ(r.ParamCount, 4);
  for (float v : {r.Wss, r.CorrelationR, r.RSquare, r.GoodnessOfFit, r.MaxAbsError, r.Aic,
                  r.ConvergentPrecision, r.MaxRelErrorPct})
    EXPECT_EQ(v, 0);
  // Looks past ParamCount on purpose: the whole arrays are cleared, not just the four pairs in
  // use.
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(r.Params[k], 0);
    EXPECT_EQ(r.StdErrors[k], 0);
  }
  EXPECT_FALSE(r.HasResult());
}

// Any number that is not finite turns the fit into its failure record.
TEST(ResultsWriter, NonFiniteFitIsStoredAsFailure) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    // Spoils one field of an otherwise finite fit. A lambda without captures converts to this
    // plain function pointer, and so the value comes in as an argument.
    void (*spoil)(FitWorkspace&, float);
    float value;
  };
  const Case cases[] = {
      {"Wss NaN", [](FitWorkspace& ws, float v) { ws.Wss = v; }, nan},
      {"Aic -inf", [](FitWorkspace& ws, float v) { ws.Aic = -v; }, inf},
      {"P(3) inf", [](FitWorkspace& ws, float v) { ws.Params[3] = v; }, inf},
      {"SE(4) NaN", [](FitWorkspace& ws, float v) { ws.StdErrors[4] = v; }, nan},
      {"r NaN", [](FitWorkspace& ws, float v) { ws.CorrelationR = v; }, nan},
  };
  // Each case starts from a fresh workspace, so just one field is bad at a time and a missed check
  // cannot hide behind another.
  for (const Case& c : cases) {
    FitWorkspace ws = FinishedFit();
    c.spoil(ws, c.value);
    const ResultsRecord r = FitResultsRecord(ws, 1, kAlgorithmSimplex);
    EXPECT_EQ(r.AlgorithmCode, kAlgorithmFailed) << c.what;
    // The count survives the failure, while Wss (0.25 before) and P(3) in Params[2] (3 before,
    // unless spoiled) must be wiped.
    EXPECT_EQ(r.ParamCount, 4) << c.what;
    EXPECT_EQ(r.Wss, 0) << c.what;
    EXPECT_EQ(r.Params[2], 0) << c.what;
  }
  // A value beyond ParamCount is not part of the record and does not matter.
  FitWorkspace ws = FinishedFit();
  ws.Params[6] = nan;
  EXPECT_EQ(FitResultsRecord(ws, 1, kAlgorithmSimplex).AlgorithmCode, kAlgorithmSimplex);
}

// The base has four parameters with standard errors, so the record must both overwrite them and
// raise ParamCount to 5.
TEST(ResultsWriter, MomentRecordKeepsTheFieldsOfTheBase) {
  const ResultsRecord base = FitResultsRecord(FinishedFit(), 4, kAlgorithmMarquardt);
  MomentsResult m;
  m.s0 = 10;
  m.s1 = 20;
  m.s2 = 30;
  m.k = 0.5f;
  m.p5 = 8;
  m.correlation_r = -0.999f;
  const ResultsRecord r = MomentResultsRecord(m, base, 4);
  EXPECT_EQ(r.DataNo, 4);
  EXPECT_EQ(r.AlgorithmCode, kAlgorithmMoments);
  EXPECT_EQ(r.ParamCount, 5);
  const float expected[] = {10, 20, 30, 0.5f, 8};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(r.Params[k], expected[k]);
    EXPECT_EQ(r.StdErrors[k], 0);
  }
  // CorrelationR comes from the moments and replaces the fit's 0.99, whereas Wss, precision,
  // weight and model below still come from the base.
  EXPECT_EQ(r.CorrelationR, -0.999f);
  EXPECT_EQ(r.WeightCode, 1);
  EXPECT_EQ(r.ModelNo, 2);
  EXPECT_EQ(r.Wss, 0.25f);
  EXPECT_EQ(r.ConvergentPrecision, 0.01f);
}

// Covers both halves of the rejection: a failure reported by the moments, and a result that claims
// success but holds an infinite number.
TEST(ResultsWriter, FailedOrNonFiniteMomentsAreAFailureRecord) {
  const ResultsRecord base = FitResultsRecord(FinishedFit(), 4, kAlgorithmMarquardt);
  MomentsResult failed;
  failed.failure = MomentsFailure::kTooFewPoints;
  MomentsResult infinite;
  // The failure field keeps its default, which counts as success, so only the check for finite
  // numbers can reject this one.
  infinite.s0 = 1;
  infinite.s2 = std::numeric_limits<float>::infinity();
  for (const MomentsResult& m : {failed, infinite}) {
    const ResultsRecord r = MomentResultsRecord(m, base, 4);
    EXPECT_EQ(r.AlgorithmCode, kAlgorithmFailed);
    EXPECT_EQ(r.ParamCount, 5);
    EXPECT_EQ(r.DataNo, 4);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(r.Params[k], 0);
    // The base carried 0.25 here; a failed moments record must not keep the statistics of the
    // earlier fit.
    EXPECT_EQ(r.Wss, 0);
  }
}

}  // namespace
}  // namespace felk
