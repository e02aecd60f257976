// One fit of the automatic and batch computations: the initial estimates of a linear model
// under the automatic rules, then from the values in ws.Params the weights, the first
// evaluation and the fit sequence, each failure with its reason in words.
#pragma once

#include <string>

#include "compute/fit_sequence.h"
#include "engine/fit_progress.h"
#include "engine/fit_workspace.h"
#include "engine/moments.h"

namespace felk::compute {

// The convergence precision every automatic and batch fit starts at.
inline constexpr float kStartingPrecision = 0.001f;

// What a fit step tells the computation's observer, in the order it happens.
class FitStepObserver {
 public:
  virtual ~FitStepObserver() = default;
  // ws.Weights are set for the fit.
  virtual void WeightsSet() {}
  // The starting Wss and precision are in ws.
  virtual void FitStarted(const FitWorkspace& /*ws*/) {}
  virtual FitProgress& Progress() = 0;
};

// The initial estimates of linear model ws.ModelNo under the automatic rules (with the
// lag-time switch) into ws.Params, and the stripping estimates the fit sequence takes up.
// Empty when estimated; else why not.
std::string EstimateLinearModel(FitWorkspace& ws, ParamArray& stripping);

// Fits ws from ws.Params: the weights of ws.WeightCode, the first evaluation at
// kStartingPrecision, then FitMarquardtThenSimplex. `requested_model` as that takes it.
FitRun RunFitStep(FitWorkspace& ws, ProgramVariant variant, const ParamArray& stripping,
                  int requested_model, FitStepObserver& observer);

// Why a record computed in full is stored as a failure.
inline constexpr char kNotFiniteReason[] = "a value that is not finite";

// A fit that failed before the fitters ran (no initial estimates), with its reason.
FitRun NotFitted(std::string reason);

// Why a moments computation gave no result, in words.
std::string MomentsFailureReason(const MomentsResult& moments);

}  // namespace felk::compute
