#include "compute/fit_sequence.h"

#include <cmath>

#include "engine/best_fit.h"
#include "engine/fit_statistics.h"
#include "engine/fitters.h"
#include "engine/michaelis_menten.h"
#include "engine/mm_finish.h"
#include "engine/model_catalog.h"
#include "engine/models.h"
#include "engine/objective.h"

namespace felk::compute {
namespace {

FitRun Failed(FitRun run, FitTermination termination, std::string reason) {
  run.Ok = false;
  run.Termination = termination;
  run.Reason = std::move(reason);
  return run;
}

// The Simplex fitter as it follows a Marquardt fit that gave up: from the saved values, with
// the precision raised at iterations 100 and 200.
FitOptions SimplexAfterMarquardt(FitProgress& progress, const ParamArray& saved) {
  FitOptions simplex;
  simplex.Progress = &progress;
  simplex.ResetPrecisionOnEntry = true;
  simplex.ReloadSavedEstimates = true;
  simplex.SavedEstimates = saved;
  simplex.RaisePrecisionAt100And200 = true;
  return simplex;
}

}  // namespace

bool FirstEvaluation(FitWorkspace& ws) {
  if (IsNonlinearModel(ws.ModelNo)) return PredictNonlinear(ws);
  ws.OverflowFlag = false;
  ExponentGuard(ws);
  if (ws.OverflowFlag) return false;
  WeightedSumOfSquares(ws);
  return true;
}

namespace {

// Models 10-12: the Simplex fitter from the saved values when the Marquardt fitter gives up,
// then the double-precision finish from the fitter's result, the saved values and the
// fallback starts. The finish can also rescue a fit that both fitters gave up on.
FitRun FinishMichaelisMenten(FitWorkspace& ws, const FitResult& marquardt, FitProgress& progress,
                             const ParamArray& saved) {
  FitRun run;
  bool fitted = marquardt.Finished();
  run.AlgorithmCode = 1;
  run.Termination = marquardt.Termination;
  FitTermination simplex_end = FitTermination::ParamsConverged;
  if (!fitted) {
    const FitOptions simplex = SimplexAfterMarquardt(progress, saved);
    const FitResult second = SimplexFit(ws, simplex);
    fitted = second.Finished();
    simplex_end = second.Termination;
    run.AlgorithmCode = 0;
    run.Termination = second.Termination;
  }
  const bool rescued = !fitted;
  if (FinishMichaelisMentenFit(ws, saved, fitted) == MmFinishOutcome::Improved) {
    fitted = true;
    run.AlgorithmCode = ws.LastFitter == FitterKind::Simplex ? 0 : 1;
    if (rescued) run.Termination = FitTermination::ParamsConverged;
  }
  if (!fitted) {
    return Failed(run, run.Termination,
                  std::string("no converged fit (Marquardt: ") +
                      TerminationName(marquardt.Termination) +
                      ", Simplex: " + TerminationName(simplex_end) +
                      ", and no start of the double-precision finish gave one)");
  }
  run.Ok = FitStatistics(ws) == FitOutcome::Finished;
  if (!run.Ok) return Failed(run, FitTermination::NotFinite, "the fit's statistics are not finite");
  return run;
}

// A linear fit that both fitters gave up on, finished from the saved values of the start
// model: true when the finish stored a fit in ws.
bool RescueWithTheFinish(FitWorkspace& ws, int requested_model, int start_model,
                         int start_param_count, const ParamArray& saved) {
  FitWorkspace start = ws;
  start.ModelNo = start_model;
  start.ParamCount = start_param_count;
  start.Params = saved;
  // Values whose exponentials overflow have no Wss: any usable fit of the finish is better.
  if (!FirstEvaluation(start)) start.Wss = HUGE_VALF;
  start.LastFitter = FitterKind::Simplex;
  if (FinishFit(start, {requested_model, start_model, saved}) != FinishOutcome::Improved) return false;
  ws = start;
  return true;
}

}  // namespace

FitRun FitMarquardtThenSimplex(FitWorkspace& ws, ProgramVariant variant, FitProgress& progress,
                               const ParamArray& saved, const ParamArray& stripping,
                               int requested_model) {
  const bool automatic = variant == ProgramVariant::Automatic;
  FitOptions marquardt;
  marquardt.Progress = &progress;
  marquardt.RelaxWhileAtMostTenth = !automatic;
  marquardt.SwitchToModelWithoutLag = automatic;
  marquardt.StrippingEstimates = stripping;

  // The saved initial values belong to the model the fit starts with.
  const int start_model = ws.ModelNo;
  const int start_param_count = ws.ParamCount;
  FitRun run;
  const FitResult first = MarquardtFit(ws, marquardt);
  if (IsMichaelisMentenModel(start_model)) return FinishMichaelisMenten(ws, first, progress, saved);
  if (first.Finished()) {
    run.AlgorithmCode = 1;
    run.Termination = first.Termination;
  } else {
    // The guard after the switch to the model without lag fails the fit; every other
    // Unsuitable hands over to the Simplex fitter.
    if (first.SwitchedModel && first.Termination == FitTermination::Overflow) {
      return Failed(run, first.Termination,
                    "exponent overflow after the switch to the model without lag");
    }
    // The Simplex fitter runs in place of the whole Marquardt fit: when the Marquardt fitter
    // had switched 6 -> 7 or 8 -> 9 before it gave up, the Simplex fit starts again from the
    // model with lag and its saved values, and makes its own switch if the lag comes out
    // negative again.
    ws.ModelNo = start_model;
    ws.ParamCount = start_param_count;
    FitOptions simplex = SimplexAfterMarquardt(progress, saved);
    simplex.SwitchToModelWithoutLag = automatic;
    simplex.StrippingEstimates = stripping;
    const FitResult second = SimplexFit(ws, simplex);
    if (!second.Finished()) {
      // Both fitters gave up: the finish may still find a fit from the estimates and its own
      // starts. It starts from the saved values of the model asked for, which it replaces
      // whenever they lie outside the model's domain.
      if (!RescueWithTheFinish(ws, requested_model, start_model, start_param_count, saved)) {
        return Failed(run, second.Termination,
                      std::string("no converged fit (Marquardt: ") +
                          TerminationName(first.Termination) +
                          ", Simplex: " + TerminationName(second.Termination) +
                          ", and no start of the double-precision finish gave one)");
      }
      run.AlgorithmCode = ws.LastFitter == FitterKind::Simplex ? 0 : 1;
      run.Termination = FitTermination::ParamsConverged;
      run.Ok = FitStatistics(ws) == FitOutcome::Finished;
      if (!run.Ok) return Failed(run, FitTermination::NotFinite, "the fit's statistics are not finite");
      return run;
    }
    run.AlgorithmCode = 0;
    run.Termination = second.Termination;
  }
  if (FinishFit(ws, {requested_model, start_model, saved}) == FinishOutcome::Improved) {
    run.AlgorithmCode = ws.LastFitter == FitterKind::Simplex ? 0 : 1;
  }
  run.Ok = FitStatistics(ws) == FitOutcome::Finished;
  if (!run.Ok) return Failed(run, FitTermination::NotFinite, "the fit's statistics are not finite");
  return run;
}

}  // namespace felk::compute
