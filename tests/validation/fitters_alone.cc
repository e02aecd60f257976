/*
 * Starts each fit as the batch computation does, then hands copies of that one prepared workspace
 * to three fitters in turn, so that their end points can be compared. FitEachFitterAlone collects
 * the points in the order of `fits`; PrintFittersAlone must get the same `fits` and profiles,
 * because it matches points to fits by index alone. It then counts per model the points whose
 * weighted sum of squares comes close enough to the best known one.
 */
#include "tests/validation/fitters_alone.h"

#include <cmath>
#include <cstdio>

#include "compute/fit_sequence.h"
#include "compute/study_access.h"
#include "engine/fitters.h"
#include "engine/initial_estimate.h"
#include "engine/model_catalog.h"
#include "engine/mm_estimate.h"
#include "engine/models.h"
#include "engine/objective.h"

namespace felk::validation {
namespace {

// The batch computation's start of one fit: the curve, the model, the initial estimates and
// the first evaluation. False where the batch computation stores a failure before fitting.
bool BatchStart(const Profile& profile, int weight_code, FitWorkspace& ws) {
  ws.RouteCode = profile.RouteCode;
  compute::PutCurve(CurveRecord(profile, 1, 1), ws);
  ws.ModelNo = profile.ModelNo;
  ws.WeightCode = weight_code;
  ws.NonlinearKinetics = IsNonlinearModel(ws.ModelNo);
  ws.ParamCount = ModelParamCount(ws.ModelNo, ws.RouteCode);
  // Only route 0 puts the whole dose in at time 0; the other routes begin with nothing.
  ws.InitialAmount = ws.RouteCode == 0 ? ws.Dose : 0;
  if (ws.NonlinearKinetics) {
    const MmEstimateResult estimate = MmEstimate(ws);
    if (!estimate.Estimated()) return false;
    ApplyMmEstimate(estimate, ws);
  } else {
    EstimateOptions rules;
    rules.AutomaticRules = true;
    if (EstimateInitialValues(ws, rules).Failed()) return false;
  }
  // The weights and the first evaluation come after the estimates, and the fitters take over the
  // workspace as these steps leave it.
  SetWeights(ws);
  if (!compute::FirstEvaluation(ws)) return false;
  ws.IterationCount = 0;
  ws.ConvergentPrecision = 0.001f;
  return true;
}

// The workspace comes by value, so a fitter's changes to parameters, precision or model number
// never reach the next fitter's start.
FitterPoint Run(const Profile& profile, FitWorkspace ws, int fitter) {
  FitOptions options;
  FitResult result;
  const ParamArray saved = ws.Params;
  if (fitter == 0) {
    options.ResetPrecisionOnEntry = true;
    options.ReloadSavedEstimates = true;
    options.SavedEstimates = saved;
    options.RaisePrecisionAt100And200 = true;
    result = SimplexFit(ws, options);
  } else if (fitter == 1) {
    options.RelaxWhileAtMostTenth = true;
    result = MarquardtFit(ws, options);
  } else {
    result = HartleyFit(ws, options);
  }
  FitterPoint point;
  if (!result.Finished()) return point;
  // Workspace parameters count from 1, those of a point from 0.
  for (std::size_t k = 0; k < 6; ++k) point.Params[k] = ws.Params[k + 1];
  if (ws.ModelNo != profile.ModelNo) {
    // The lag-time rule's model without lag: the model with lag at lag 0, its last parameter.
    if (ws.ModelNo != WithoutLagOf(profile.ModelNo)) return point;
    // With four parameters in the profile's model, for example, index 3 is set to 0.
    point.Params[static_cast<std::size_t>(ModelParamCount(profile.ModelNo, ws.RouteCode) - 1)] = 0;
  }
  point.Finished = true;
  return point;
}

}  // namespace

FitterPoints FitEachFitterAlone(const std::vector<Profile>& profiles,
                                const std::vector<FitComparison>& fits) {
  // A fit whose start fails keeps its three default points, with Finished false.
  FitterPoints points(fits.size());
  for (std::size_t n = 0; n < fits.size(); ++n) {
    const Profile& profile = profiles[fits[n].ProfileIndex];
    FitWorkspace ws;
    if (!BatchStart(profile, fits[n].WeightCode, ws)) continue;
    for (int fitter = 0; fitter < 3; ++fitter) {
      points[n][static_cast<std::size_t>(fitter)] = Run(profile, ws, fitter);
    }
  }
  return points;
}

void PrintFittersAlone(const std::vector<Profile>& profiles, const std::vector<FitComparison>& fits,
                       const FitterPoints& points, std::ostream& out) {
  // Indexed directly by model number 1 to 12, so entry 0 stays unused.
  std::array<std::array<int, 3>, 13> within{};
  std::array<int, 13> count{};
  for (std::size_t n = 0; n < fits.size(); ++n) {
    const FitComparison& f = fits[n];
    const Profile& profile = profiles[f.ProfileIndex];
    const auto model = static_cast<std::size_t>(profile.ModelNo);
    ++count[model];
    const ReferenceProblem problem = ProblemOf(profile, f.WeightCode);
    const double margin = f.Attained ? kAttainedMargin : kLimitMargin;
    for (std::size_t k = 0; k < 3; ++k) {
      const FitterPoint& p = points[n][k];
      // Unfinished or out-of-domain points are passed over here but stay in the denominator, since
      // the fit was counted above.
      if (!p.Finished || !JudgeDomain(problem, p.Params).empty()) continue;
      within[model][k] += WssAt(problem, p.Params) <= f.BestWss * (1 + margin) ? 1 : 0;
    }
  }
  out << "each fitter alone from the batch starts, no finish (within reach / fits):\n"
         "model   Simplex  Marquardt    Hartley\n";
  for (std::size_t m = 1; m <= 12; ++m) {
    if (count[m] == 0) continue;
    char buffer[120];
    std::snprintf(buffer, sizeof buffer, "%-5zu %4d/%-4d  %4d/%-4d  %4d/%-4d\n", m, within[m][0],
                  count[m], within[m][1], count[m], within[m][2], count[m]);
    out << buffer;
  }
}

}  // namespace felk::validation
