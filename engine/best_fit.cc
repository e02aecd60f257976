#include "engine/best_fit.h"

#include <cmath>
#include <vector>

#include "engine/double_finish.h"
#include "engine/fit_starts.h"
#include "engine/fit_statistics.h"
#include "engine/fitters.h"
#include "engine/initial_estimate.h"
#include "engine/models.h"
#include "engine/normal_equations.h"
#include "engine/objective.h"

namespace felk {
namespace {

// The further starts are explored to a looser tolerance; only the best of them, the fitter's
// own result and the estimate it started from are fitted to the end.
constexpr DoubleFitOptions kExploration = {.RelativeWssTolerance = 1e-6, .IterationLimit = 25};

bool LagAtLeastZero(const DoubleFit& fit) { return fit.Params[fit.ParamCount] >= 0; }
// Models 8 and 9: their one-compartment fit gives starts for the second term.
bool IsTwoCompartmentAbsorption(int model) {
  const ModelRow* row = FindModel(model);
  return row != nullptr && row->Route == kExtravascular && row->Nested != kNoModel;
}

// Every start fitted in double precision, and the best of a model among them.
class StartSearch {
 public:
  explicit StartSearch(const FitWorkspace& data) : data_(data) {}

  void Fit(int model, const ParamArray& start, const DoubleFitOptions& options = kExploration) {
    const DoubleFit fit = FitInDouble(data_, model, start, options);
    if (fit.Ok) fits_.push_back(fit);
  }
  void FitAll(int model, const std::vector<ParamArray>& starts) {
    for (const ParamArray& start : starts) Fit(model, start);
  }

  // The smallest Wss among the fits of `model`; with lag_at_least_zero only those whose lag
  // time stayed >= 0. Null when there is none.
  const DoubleFit* Best(int model, bool lag_at_least_zero = false) const {
    const DoubleFit* best = nullptr;
    for (const DoubleFit& fit : fits_) {
      if (fit.ModelNo != model) continue;
      if (lag_at_least_zero && !LagAtLeastZero(fit)) continue;
      if (best == nullptr || fit.Wss < best->Wss) best = &fit;
    }
    return best;
  }

 private:
  const FitWorkspace& data_;
  std::vector<DoubleFit> fits_;
};

// The one-compartment model fitted from its own estimate (and, with lag, its lag candidates):
// the ground for the two-compartment starts. Null when it cannot be fitted.
const DoubleFit* OneCompartmentFit(const FitWorkspace& ws, int one_model, StartSearch& search) {
  FitWorkspace one = ws;
  SelectModel(one, one_model);
  if (!EstimateInitialValues(one).Failed()) search.Fit(one_model, one.Params);
  if (HasLagTime(one_model)) search.FitAll(one_model, LagTimeStarts(ws, one_model));
  return search.Best(one_model, HasLagTime(one_model));
}

void AddTwoCompartmentStarts(const FitWorkspace& ws, int two_model, StartSearch& search) {
  StartSearch one_search(ws);
  const DoubleFit* one = OneCompartmentFit(ws, FindModel(two_model)->Nested, one_search);
  if (one != nullptr) search.FitAll(two_model, ThirdTermStarts(ToFloatParams(one->Params), two_model));
}

// NormalMatrix at ws.Params and SweepMatrix of an undamped solve there. Where single precision
// cannot invert the matrix (a diagonal of the inverse that is not positive) a slight damping is
// taken, as the fitter's own last solve has. False when no solve gives usable errors.
bool RefreshMatrices(FitWorkspace& ws) {
  if (BuildNormalMatrix(ws) != SolveStatus::Ok) return false;
  for (float diagonal : {1.0f, 1.001f, 1.1f}) {
    ParamArray delta{};
    if (SolveIncrement(ws, diagonal, ws.Wss, delta) != SolveStatus::Ok) return false;
    bool usable = true;
    for (int j = 1; j <= ws.ParamCount; ++j) {
      const float m = ws.SweepMatrix[j][j];
      usable = usable && m > 0 && std::isfinite(m);
    }
    if (usable) return true;
  }
  return false;
}

// An explored fit continued to the tight tolerance; a model with lag keeps a lag time >= 0.
DoubleFit FittedToTheEnd(const FitWorkspace& ws, const DoubleFit& explored) {
  const DoubleFit fit = FitInDouble(ws, explored.ModelNo, ToFloatParams(explored.Params));
  if (!fit.Ok || !(fit.Wss <= explored.Wss)) return explored;
  if (HasLagTime(fit.ModelNo) && LagAtLeastZero(explored) && !LagAtLeastZero(fit)) return explored;
  return fit;
}

// ws takes `fit` when its single-precision evaluation has a smaller Wss, with the matrices of
// an undamped solve at its parameters for the standard errors.
FinishOutcome TakeIfBetter(FitWorkspace& ws, const DoubleFit& fit) {
  FitWorkspace trial = ws;
  trial.ModelNo = fit.ModelNo;
  trial.ParamCount = fit.ParamCount;
  trial.Params = ToFloatParams(fit.Params);
  for (int j = fit.ParamCount + 1; j <= kMaxParams; ++j) trial.Params[j] = 0;
  trial.OverflowFlag = false;
  if (!EvaluateFit(trial) || !(trial.Wss < ws.Wss)) return FinishOutcome::Kept;
  if (RefreshMatrices(trial)) {
    trial.LastFitter = FitterKind::Marquardt;
  } else if (ws.LastFitter != FitterKind::Simplex) {
    // Standard errors cannot be had there: the fitter's own result with its matrices stands.
    return FinishOutcome::Kept;
  }
  // The statistics must come out finite, as they do for the fitter's own result.
  FitWorkspace checked = trial;
  if (FitStatistics(checked) != FitOutcome::Finished) return FinishOutcome::Kept;
  ws = trial;
  return FinishOutcome::Improved;
}

}  // namespace

FinishOutcome FinishFit(FitWorkspace& ws, const FinishRequest& request) {
  const int fitted = ws.ModelNo;
  if (!IsLinearModel(fitted)) return FinishOutcome::Kept;
  const int requested = request.RequestedModel != 0 ? request.RequestedModel : fitted;
  const bool estimate_usable = IsLinearModel(request.EstimateModel);

  StartSearch search(ws);
  search.Fit(fitted, ws.Params, DoubleFitOptions{});
  if (estimate_usable) search.Fit(request.EstimateModel, request.Estimate, DoubleFitOptions{});
  const bool lag = HasLagTime(requested);
  if (lag) {
    search.FitAll(requested, LagTimeStarts(ws, requested));
    // A result without lag is the model with lag at lag time 0.
    if (fitted == WithoutLagOf(requested)) search.Fit(requested, WithZeroLag(ws.Params, requested));
    if (request.EstimateModel == WithoutLagOf(requested))
      search.Fit(requested, WithZeroLag(request.Estimate, requested));
  }
  if (IsTwoCompartmentAbsorption(requested) && lag) AddTwoCompartmentStarts(ws, requested, search);
  const int lag_free = IsTwoCompartmentAbsorption(requested) && !lag ? requested : fitted;
  if (IsTwoCompartmentAbsorption(lag_free) && !HasLagTime(lag_free))
    AddTwoCompartmentStarts(ws, lag_free, search);

  // The model with lag stands whenever one of its fits keeps a lag time >= 0; otherwise the
  // model the fitter ended with.
  const DoubleFit* best = lag ? search.Best(requested, true) : nullptr;
  if (best == nullptr) best = search.Best(fitted);
  if (best == nullptr) return FinishOutcome::Kept;
  return TakeIfBetter(ws, FittedToTheEnd(ws, *best));
}

bool FitModelToCurve(FitWorkspace& ws) {
  if (EstimateInitialValues(ws).Failed()) return false;
  const int model = ws.ModelNo;
  const ParamArray estimate = ws.Params;
  SetWeights(ws);
  ws.OverflowFlag = false;
  if (!EvaluateFit(ws)) return false;
  ws.ConvergentPrecision = 0.001f;
  ws.IterationCount = 0;
  if (!MarquardtFit(ws).Finished()) {
    FitOptions simplex;
    simplex.ResetPrecisionOnEntry = true;
    simplex.ReloadSavedEstimates = true;
    simplex.SavedEstimates = estimate;
    ws.ModelNo = model;
    ws.ParamCount = ModelParamCount(model, ws.RouteCode);
    if (!SimplexFit(ws, simplex).Finished()) return false;
  }
  FinishFit(ws, {model, model, estimate});
  return true;
}

}  // namespace felk
