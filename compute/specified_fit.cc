/*
 * Carries out the chosen fit or moments on a loaded workspace and stores the record. A fit passes
 * through weights, first evaluation, fitter and statistics in that order, each needing what the
 * one before left in the workspace. A failure at any of these steps returns Unsuitable before the
 * results file is touched.
 */
#include "compute/specified_fit.h"

#include "compute/results_writer.h"
#include "engine/fit_statistics.h"
#include "engine/fitters.h"
#include "engine/michaelis_menten.h"
#include "engine/models.h"
#include "engine/objective.h"
#include "study_files/results_file.h"
#include "study_files/results_run.h"

namespace felk::specified {
namespace {

// The Ok status is only a filler, so callers must look at Suitable first.
SpecifiedOutcome Unsuitable() { return {false, Status::Ok()}; }

SpecifiedOutcome Store(const SpecifiedTarget& target, const ResultsRecord& record) {
  // A result that is not a number is no result: nothing is stored.
  if (record.AlgorithmCode == kAlgorithmFailed) return Unsuitable();
  // The results file is replaced whole by a version holding the new record.
  return {true, StoreResultsRecordWhole(target.ResultsFile, target.StoringRecordNo, record)};
}

}  // namespace

SpecifiedOutcome FitAndStore(FitWorkspace& ws, int algorithm_code, const SpecifiedTarget& target,
                             SpecifiedObserver& observer) {
  // Cleared first, because a flag left over from earlier work could pass for an overflow of this
  // fit.
  ws.OverflowFlag = false;
  SetWeights(ws);
  observer.FitStarting(ws);
  // Nonlinear models get their starting Wss from PredictNonlinear, which reports failure by its
  // return value; the others signal it through OverflowFlag.
  if (IsNonlinearModel(ws.ModelNo)) {
    if (!PredictNonlinear(ws)) return Unsuitable();
  } else {
    ExponentGuard(ws);
    if (ws.OverflowFlag) return Unsuitable();
    WeightedSumOfSquares(ws);
  }
  ws.IterationCount = 0;
  observer.FitEvaluated(ws);

  FitOptions options;
  options.Progress = &observer.Progress();
  FitResult result;
  switch (algorithm_code) {
    case 0: result = SimplexFit(ws, options); break;
    case 1: result = MarquardtFit(ws, options); break;
    // Any code other than 0 and 1 runs Hartley, and the code goes into the record as given.
    default: result = HartleyFit(ws, options); break;
  }
  if (!result.Finished()) return Unsuitable();
  // FitResultsRecord copies the statistics from ws, so they must be formed before the record is
  // built.
  if (FitStatistics(ws) != FitOutcome::Finished) return Unsuitable();
  return Store(target, FitResultsRecord(ws, target.DataNo, algorithm_code));
}

SpecifiedOutcome MomentsAndStore(FitWorkspace& ws, const SpecifiedTarget& target,
                                 SpecifiedObserver& observer) {
  observer.MomentsStarting();
  const MomentsResult m = StatisticalMoments(ws);
  if (!m.ok()) return Unsuitable();
  observer.MomentsComputed(m);
  // No weight or model was chosen for a moment record.
  ResultsRecord base;
  // MomentResultsRecord keeps these three fields from the base, so they reach the file as set
  // here.
  base.WeightCode = -1;
  base.ModelNo = 0;
  base.CompartmentCount = 0;
  return Store(target, MomentResultsRecord(m, base, target.DataNo));
}

}  // namespace felk::specified
