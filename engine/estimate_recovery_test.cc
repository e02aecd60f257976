// From exact data of known parameters, the automatic estimates lead every fitter back to those
// parameters: models 1-12, weights 1, 1/C and 1/C^2.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/fit_statistics.h"
#include "engine/fitters.h"
#include "engine/initial_estimate.h"
#include "engine/michaelis_menten.h"
#include "engine/mm_estimate.h"
#include "engine/models.h"
#include "engine/objective.h"

namespace felk {
namespace {

using Points = std::vector<float>;

// One model with the parameters that generate its data. params counts from 1 like the workspace,
// while times counts from 0.
struct RecoveryCase {
  int model;
  int route;
  ParamArray params;  // generating parameters, exponential terms by decreasing rate
  Points times;
  float dose = 100;
  float infusion_time = 0;
};

const Points kTimes12 = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 10, 12, 16};
const Points kTimes15 = {0.5f, 0.75f, 1, 1.5f, 2, 2.5f, 3, 4, 5, 6, 8, 10, 12, 16, 24};
const Points kTimes24 = {0.1f, 0.2f, 0.3f, 0.5f, 0.75f, 1,  1.5f, 2,  2.5f, 3,  4,  5,
                         6,    8,    10,   12,   15,    18, 21,   24, 30,   36, 42, 48};

// The leading 0 of each parameter list fills the unused slot 0. In the two cases with a lag time,
// models 6 and 8, the lag of 0.3 lies before the first sample at 0.5, so no sample falls in the
// flat part of the curve.
const RecoveryCase kCases[] = {
    {1, 0, {0, 10, 0.3f}, kTimes12},
    {2, 0, {0, 8, 1.2f, 2, 0.15f}, kTimes12},
    {3, 0, {0, 10, 3, 5, 0.6f, 2, 0.08f}, kTimes24},
    {4, 1, {0, 10, 0.3f}, kTimes12, 100, 1},
    {5, 1, {0, 8, 1, 3, 0.15f}, kTimes12, 100, 1},
    {6, 2, {0, 10, 0.2f, 1.5f, 0.3f}, kTimes15},
    {7, 2, {0, 10, 0.2f, 1.5f}, kTimes12},
    {8, 2, {0, 6, 0.8f, 2, 0.1f, 3, 0.3f}, kTimes15},
    {9, 2, {0, 6, 0.8f, 2, 0.1f, 3}, kTimes15},
    {10, 0, {0, 2, 3, 5}, kTimes12},
    {11, 1, {0, 2, 3, 5}, kTimes12, 100, 1},
    {12, 2, {0, 2, 3, 5, 1.5f}, kTimes12},
};

// Builds the workspace in the order the curve needs: model, dose and parameters first, then times,
// then concentrations.
FitWorkspace ExactData(const RecoveryCase& c) {
  FitWorkspace ws;
  ws.ModelNo = c.model;
  ws.RouteCode = c.route;
  ws.ParamCount = ModelParamCount(c.model, c.route);
  ws.NonlinearKinetics = IsNonlinearModel(c.model);
  ws.Dose = c.dose;
  ws.InfusionTime = c.infusion_time;
  // Only route 0 starts with the dose already present; the other routes start from zero.
  ws.InitialAmount = c.route == 0 ? c.dose : 0;
  ws.PairCount = static_cast<int>(c.times.size());
  ws.Params = c.params;
  for (int i = 1; i <= ws.PairCount; ++i) ws.Times[i] = c.times[i - 1];
  if (ws.NonlinearKinetics) {
    // The nonlinear curve is computed for the whole series in one call; the spans start at element
    // 1 to skip the unused slot.
    MichaelisMentenCurve(MmSystem::FromWorkspace(ws), ws.InitialAmount,
                         std::span<const float>(ws.Times.data() + 1, c.times.size()),
                         std::span<float>(ws.Concentrations.data() + 1, c.times.size()));
  } else {
    for (int i = 1; i <= ws.PairCount; ++i) {
      ws.Concentrations[i] = ModelConcentration(ws, ws.Times[i]);
    }
  }
  // The generating parameters are wiped once the curve exists, so the estimate has to come from
  // the data alone.
  ws.Params = {};
  return ws;
}

// The automatic estimate of the specified computation: curve stripping, or the
// Michaelis-Menten regression for models 10-12.
bool Estimate(FitWorkspace& ws) {
  // Either branch leaves its estimate in ws.Params, where the fitter picks it up; the return value
  // tells whether there is one.
  if (ws.NonlinearKinetics) {
    const MmEstimateResult mm = MmEstimate(ws);
    ApplyMmEstimate(mm, ws);
    return mm.Estimated();
  }
  return !EstimateInitialValues(ws).Failed();
}

enum class Fitter { Marquardt, Simplex, Hartley };

// The fit works in place: the fitted parameters are read from ws afterwards, and the result
// carries only how it ended. Hartley is the default branch here and in NameOf, so a new enumerator
// needs its own case in both.
FitResult RunFitter(Fitter fitter, FitWorkspace& ws) {
  switch (fitter) {
    case Fitter::Marquardt:
      return MarquardtFit(ws);
    case Fitter::Simplex:
      return SimplexFit(ws);
    default:
      return HartleyFit(ws);
  }
}

const char* NameOf(Fitter f) {
  return f == Fitter::Marquardt ? "Marquardt" : f == Fitter::Simplex ? "Simplex" : "Hartley";
}

// A fine precision lets every fitter run to the exact solution (the Marquardt fitter relaxes it
// where single precision cannot follow).
constexpr float kFinePrecision = 1E-6f;
// A rate of 0.08 may be off by 0.0004, a coefficient of 10 by 0.05.
constexpr float kRecoveryTolerance = 0.005f;  // relative, per parameter

// Runs 12 cases with 3 weights and 3 fitters, 108 fits, each on a fresh workspace so that nothing
// carries over from one fitter to the next.
TEST(EstimateRecoveryTest, EveryModelWeightAndFitter) {
  for (const RecoveryCase& c : kCases) {
    for (int weight = 0; weight <= 2; ++weight) {
      for (Fitter fitter : {Fitter::Marquardt, Fitter::Simplex, Fitter::Hartley}) {
        SCOPED_TRACE("model " + std::to_string(c.model) + ", weight " + std::to_string(weight) +
                     ", " + NameOf(fitter));
        FitWorkspace ws = ExactData(c);
        ws.WeightCode = weight;
        ASSERT_TRUE(Estimate(ws));
        // Set after the estimate, so the fit starts with its own precision, a zero count and a
        // clear flag whatever the estimate left behind.
        ws.ConvergentPrecision = kFinePrecision;
        ws.IterationCount = 0;
        ws.OverflowFlag = false;
        SetWeights(ws);
        ASSERT_TRUE(EvaluateFit(ws));
        const FitResult result = RunFitter(fitter, ws);
        // Finished also covers stops such as the iteration limit, so the comparison below is what
        // proves the recovery.
        ASSERT_TRUE(result.Finished()) << TerminationName(result.Termination);
        // Swapping two exponential terms leaves the curve unchanged, so a fit of model 2 may
        // return (2, 0.15) before (8, 1.2). Ordering the terms makes the comparison slot by slot
        // meaningful.
        OrderExponentials(ws, false);
        for (int j = 1; j <= ws.ParamCount; ++j) {
          EXPECT_NEAR(ws.Params[j], c.params[j], kRecoveryTolerance * std::fabs(c.params[j]))
              << "P" << j;
        }
      }
    }
  }
}

}  // namespace
}  // namespace felk
