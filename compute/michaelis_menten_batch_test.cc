// The batch computation of Michaelis-Menten subjects (as felkbat and felktool compute run it)
// on noisy data where the Michaelis-Menten estimate gives an impossible curve (Km < 0).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compute/auto_group.h"
#include "compute/batch_subject.h"
#include "engine/judge_fit.h"
#include "engine/mm_estimate.h"
#include "engine/models.h"
#include "engine/objective.h"
#include "testing/compute_test_util.h"

namespace felk::batch {
namespace {

using testing::Curve;

struct MmCase {
  const char* name;
  int model;
  float dose;
  Curve curve;
  // The optimum Wss under weights 1, 1/C and 1/C^2, from an independent double-precision fit
  // (fixed-step Runge-Kutta at 400 steps per interval, multi-start Levenberg-Marquardt).
  std::array<double, 3> optimum;
  // The optimum is a limit the fit runs to; the verdict names it.
  const char* limit;
};

const MmCase kCases[] = {
    {"extravascular, an interior optimum",
     12,
     205.38f,
     {{0.25f, 0.5f, 1, 2, 3, 4, 6, 8, 10, 12},
      {3.229f, 4.743f, 7.733f, 9.341f, 10.08f, 8.633f, 7.371f, 6.33f, 4.722f, 3.514f}},
     {0.7308953, 0.1075953, 0.01860923},
     nullptr},
    {"injection, Km running to 0",
     10,
     54.1773f,
     {{0.25f, 0.5f, 1, 2, 3, 4, 6}, {5.229f, 3.689f, 4.82f, 3.348f, 3.049f, 2.462f, 0.5484f}},
     {1.572213, 0.4359205, 0.1249936},
     "Km runs to zero"},
};

// One study of the case's route, a group per weight with the case's curve as its subject.
std::array<ResultsRecord, 3> ComputeBatch(const MmCase& c) {
  const int route = c.model - 10;
  std::vector<testing::GroupFixture> groups(3, {c.dose, 0, c.curve, {c.curve}});
  testing::WriteStudy("MM", route, groups);
  BatchStudy study;
  EXPECT_TRUE(ReadTitle("MM.TIT", study.Title).ok);
  study.DataFile = "MM.INP";
  study.ResultsFile = "MM.OUT";
  for (int w = 0; w < 3; ++w) study.Choices[static_cast<std::size_t>(w)] = {c.model, w};
  BatchObserver silent;
  EXPECT_TRUE(ComputeAllSubjects(study, silent).ok);
  std::array<ResultsRecord, 3> fits;
  for (int w = 0; w < 3; ++w)
    fits[static_cast<std::size_t>(w)] =
        testing::ReadResult("MM.OUT", study.Layout.SubjectFitRecord(w + 1, 1));
  return fits;
}

// Today's package started such fits from the impossible curve and stored failures. Now they
// start from the one-compartment linear fit and reach the optimum inside the model's domain.
TEST(MichaelisMentenBatch, ImpossibleEstimateStillReachesTheOptimum) {
  const ScratchDir dir;
  for (const MmCase& c : kCases) {
    SCOPED_TRACE(c.name);
    FitWorkspace ws;
    ws.RouteCode = c.model - 10;
    ws.Dose = c.dose;
    ws.PairCount = static_cast<int>(c.curve.t.size());
    for (int i = 1; i <= ws.PairCount; ++i) {
      ws.Times[i] = c.curve.t[static_cast<std::size_t>(i - 1)];
      ws.Concentrations[i] = c.curve.c[static_cast<std::size_t>(i - 1)];
    }
    const MmEstimateResult estimate = MmEstimate(ws);
    ASSERT_TRUE(estimate.Estimated());
    EXPECT_LT(estimate.Params[2], 0) << "the fixture's estimate has Km < 0";

    const std::array<ResultsRecord, 3> fits = ComputeBatch(c);
    for (int w = 0; w < 3; ++w) {
      const ResultsRecord& r = fits[static_cast<std::size_t>(w)];
      SCOPED_TRACE("weight code " + std::to_string(w));
      ASSERT_TRUE(r.HasResult());
      testing::ExpectFinite(r);
      for (int j = 0; j < r.ParamCount; ++j) EXPECT_GT(r.Params[static_cast<std::size_t>(j)], 0);
      const double optimum = c.optimum[static_cast<std::size_t>(w)];
      // An interior optimum is reached within 0.1 %, a limit within 1 %.
      EXPECT_LE(r.Wss, optimum * (c.limit ? 1.01 : 1.001));
      EXPECT_GE(r.Wss, optimum * 0.99);

      FitWorkspace judged = ws;
      SelectModel(judged, c.model);
      judged.WeightCode = w;
      SetWeights(judged);
      for (int j = 1; j <= judged.ParamCount; ++j)
        judged.Params[j] = r.Params[static_cast<std::size_t>(j - 1)];
      judged.Wss = r.Wss;
      const FitVerdict verdict = JudgeFit(judged, false);
      bool named = false;
      for (const std::string& reason : verdict.Reasons)
        named = named || (c.limit && reason.rfind(c.limit, 0) == 0);
      EXPECT_EQ(named, c.limit != nullptr) << (verdict.Reasons.empty() ? "" : verdict.Reasons[0]);
    }
  }
}

// The automatic computation of a group whose mean data pass the test for Michaelis-Menten
// kinetics with an estimate of Km < 0: the group's three fits (one per weight) are stored inside
// the model's domain instead of as failures.
TEST(MichaelisMentenBatch, AutomaticGroupWithAnImpossibleEstimate) {
  const ScratchDir dir;
  const Curve mean{{0.25f, 0.5f, 1, 2, 3, 4, 6, 8, 10, 12},
                   {16.07f, 19.94f, 33.44f, 19.19f, 20.2f, 19.32f, 16.35f, 8.458f, 6.52f, 3.1f}};
  testing::WriteStudy("MMA", kExtravascular, {{176.108f, 0, mean, {mean}}});
  FitWorkspace ws;
  ws.RouteCode = kExtravascular;
  ws.Dose = 176.108f;
  ws.PairCount = static_cast<int>(mean.t.size());
  for (int i = 1; i <= ws.PairCount; ++i) {
    ws.Times[i] = mean.t[static_cast<std::size_t>(i - 1)];
    ws.Concentrations[i] = mean.c[static_cast<std::size_t>(i - 1)];
  }
  const NonlinearityVerdict verdict = NonlinearityTest(ws);
  ASSERT_EQ(verdict.Kind, Kinetics::MichaelisMenten);
  ASSERT_LT(verdict.Estimate.Params[2], 0) << "the fixture's estimate has Km < 0";

  autocomp::AutoStudy study;
  ASSERT_TRUE(compute::ReadStudyFiles("MMA.TIT", "MMA.INP", "MMA.OUT", study).ok);
  autocomp::AutoObserver silent;
  ASSERT_TRUE(autocomp::ComputeStudy(study, silent).ok);
  for (int w = 1; w <= 3; ++w) {
    const ResultsRecord r = testing::ReadResult("MMA.OUT", study.Layout.MeanFitRecord(1, w, 1));
    SCOPED_TRACE("weight " + std::to_string(w));
    EXPECT_EQ(r.ModelNo, 12);
    ASSERT_TRUE(r.HasResult());
    testing::ExpectFinite(r);
    for (int j = 0; j < r.ParamCount; ++j) EXPECT_GT(r.Params[static_cast<std::size_t>(j)], 0);
  }
}

}  // namespace
}  // namespace felk::batch
