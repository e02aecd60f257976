// The fit of one curve as the automatic and batch computations run it: the first evaluation,
// the Marquardt fitter, the Simplex fitter from the saved initial values when the Marquardt
// fitter gives up, and the statistics.
#pragma once

#include <string>

#include "engine/fit_options.h"
#include "engine/fit_progress.h"
#include "engine/fit_workspace.h"

namespace felk::compute {

// The starting Wss of ws.Params with ws.Weights set: models 1-9 ExponentGuard (OverflowFlag
// cleared first) then WeightedSumOfSquares, models 10-12 PredictNonlinear. False when the guard
// fires or the integration fails: the fit cannot be carried out.
bool FirstEvaluation(FitWorkspace& ws);

enum class ProgramVariant {
  Automatic,  // a negative lag time switches to the model without lag inside the fitters
  Batch,      // the Marquardt fitter relaxes its precision while it is at most 0.1
};

struct FitRun {
  bool Ok = false;        // false: store a failure record
  int AlgorithmCode = 1;  // 1 Marquardt, 0 Simplex
  // How the fitter that decided the fit ended (the Simplex fitter's when it ran).
  FitTermination Termination = FitTermination::ParamsConverged;
  std::string Reason;  // why no fit is stored, in words; empty when Ok
};

// Runs the fitters from ws.Params (evaluated), then the double-precision finish from further
// starts (best_fit.h) and, after a finished fit, FitStatistics. `requested_model` is the model
// the program was asked for before any switch to the model without lag (0: the model ws holds).
// `saved` are the initial values the Simplex fitter starts from, with the model ws held on entry
// (also after the Marquardt fitter switched to the model without lag and then gave up);
// `stripping` the curve-stripping estimates E(1..6) the automatic program's switch to the model
// without lag takes up.
FitRun FitMarquardtThenSimplex(FitWorkspace& ws, ProgramVariant variant, FitProgress& progress,
                               const ParamArray& saved, const ParamArray& stripping,
                               int requested_model = 0);

}  // namespace felk::compute
