// The model library: closed-form curves and analytic derivatives of the linear models 1-9, the
// exponent guard, and the Jacobian of every model (forward differences for models 10-12, see
// michaelis_menten.h). Parameter order of each model:
//   1 A, k                      4 A, k (infusion)           7 A, k, ka
//   2 A, alpha, B, beta         5 A, alpha, B, beta (inf.)  8 A, alpha, B, beta, ka, tlag
//   3 A1, k1, A2, k2, A3, k3    6 A, k, ka, tlag            9 A, alpha, B, beta, ka
//   10-12 Vm, Km, V (and Ka when RouteCode is 2)
#pragma once

#include <array>

#include "engine/fit_workspace.h"
#include "engine/model_catalog.h"
#include "engine/model_formulas.h"

namespace felk {

// Number of parameters of a model; for models 10-12 it follows the route (4 for route 2, else 3).
int ModelParamCount(int model_no, int route_code);

// Number of exponential terms: 3 for model 3; 2 for models 2, 5, 8, 9; 1 otherwise.
int CompartmentCount(int model_no);

// Models 10-12 are integrated numerically; so is any larger number a damaged record holds.
inline bool IsNonlinearModel(int model_no) { return model_no > kNoModel && !IsLinearModel(model_no); }

// Chooses a model for the curve in ws: ModelNo, ParamCount (after ws.RouteCode),
// NonlinearKinetics, and InitialAmount (ws.Dose for route 0, 0 for routes 1 and 2).
void SelectModel(FitWorkspace& ws, int model_no);

// Concentration of models 1-9 at time t with ws.Params; negative values are clipped to 0.
float ModelConcentration(const FitWorkspace& ws, float t);

// Partial derivatives d(1..ParamCount) of the unclipped curve of models 1-9 at time t.
void ModelGradient(const FitWorkspace& ws, float t, ParamArray& d);

// Sets ws.OverflowFlag when ws.Params would make an exponential exceed e^30 over the sampling
// times (models 1-9). Never clears the flag; does nothing for models 10-12.
void ExponentGuard(FitWorkspace& ws);

// Exponents beyond this magnitude would overflow the single-precision curve.
inline constexpr float kExponentLimit = -30.0f;

// The indices of the rate constants of the linear model M.
template <int M>
inline constexpr auto kRateIndicesOf = [] {
  constexpr int count = [] {
    int rates = 0;
    for (int j = 0; j < FindModel(M)->ParamCount; ++j)
      rates += FindModel(M)->Params[static_cast<std::size_t>(j)].Role == ParamRole::Rate;
    return rates;
  }();
  std::array<int, count> rates{};
  int next = 0;
  for (int j = 1; j <= FindModel(M)->ParamCount; ++j)
    if (FindModel(M)->Params[static_cast<std::size_t>(j - 1)].Role == ParamRole::Rate)
      rates[next++] = j;
  return rates;
}();

// The guard's test for the linear model M, its first and last sampling times and parameters.
template <int M>
inline bool ExponentOverflowsOf(float first_time, float last_time, const ParamArray& p) {
  // Every rate's exponent is largest at the last sampling time; with a lag time it is checked
  // at the first, where the time since the lag can be negative.
  const float t = HasLagTime(M) ? first_time - p[FindModel(M)->ParamCount] : last_time;
  bool overflow = false;
  for (int j : kRateIndicesOf<M>) overflow = overflow || t * p[j] < kExponentLimit;
  return overflow;
}

// The same test for a model's row (false for models other than 1-9). Inline, so that a caller
// that knows its model at compile time tests it without a dispatch.
inline bool ExponentOverflows(const ModelRow& row, float first_time, float last_time,
                              const ParamArray& p) {
  bool overflow = false;
  formulas::WithLinearModel(
      row.Number, [&]<int M>() { overflow = ExponentOverflowsOf<M>(first_time, last_time, p); });
  return overflow;
}

// The exponentials of a linear model's curve at every sampling time, as one evaluation worked
// them out, kept for the Jacobian at the same parameters: a fitter that evaluates a point and
// then takes its derivatives there works out each exponential once. They belong to the model,
// parameters and curve they were worked out for, and are used for nothing else.
struct CurveExponentials {
  bool Valid = false;
  int ModelNo = 0;
  int PairCount = 0;
  float InfusionTime = 0;
  ParamArray Params{};
  PointArray Times{};
  PointArray Unclipped{};  // the curve before the clip of negative values
  // Exponential k (0..formulas::ExponentialCount(ModelNo) - 1) of point i at Values[At(k, i)]:
  // one row of consecutive points per exponential.
  static constexpr int kRowLength = 32;
  std::array<float, kRowLength * formulas::kMostExponentials> Values{};

  static constexpr int At(int k, int i) { return k * kRowLength + i - 1; }

  // Worked out for ws.ModelNo, ws.Params (bit for bit) and ws's sampling times.
  bool BelongTo(const FitWorkspace& ws) const;
  // Notes that Values and Unclipped have just been worked out for ws.
  void MarkAsOf(const FitWorkspace& ws);
};
static_assert(CurveExponentials::kRowLength >= kMaxPoints);

// Models 1-9: PredictedConc, Residuals and Wss of ws.Params, as WeightedSumOfSquares() defines
// them, keeping the exponentials in `keep` when it is not null. False for any other model.
bool PredictLinear(FitWorkspace& ws, CurveExponentials* keep);

// Models 1-9: ExponentGuard(), then PredictLinear() unless ws.OverflowFlag is set (by the guard
// or before); `evaluated` tells whether it ran. False for any other model.
bool GuardAndPredictLinear(FitWorkspace& ws, CurveExponentials* keep, bool& evaluated);

// GuardAndPredictLinear() for one model chosen ahead: true when it evaluated. A fitter that
// evaluates many points of one model takes it once (null for models other than 1-9).
using LinearEvaluation = bool (*)(FitWorkspace& ws, CurveExponentials* keep);
LinearEvaluation LinearEvaluationOf(int model_no);

// The Wss that ExponentGuard() and WeightedSumOfSquares() give for parameters p of the linear
// model `model` (1-9) on the curve and weights of ws, without touching ws: infinite where the
// guard refuses p (or for any other model). Parameters beyond the model's count are not read.
float GuardedWss(const FitWorkspace& ws, int model, const ParamArray& p);

// Fills ws.Jacobian rows 1..PairCount with the derivatives of the curve the objective uses:
// models 1-9 take ModelGradient, with a row of 0 where the curve was clipped to 0. Models 10-12
// need ws.PredictedConc of the current Params;
// returns false when their integration fails (models 1-9 always succeed). Exponentials `known`
// that belong to ws are taken instead of being worked out again.
bool BuildJacobian(FitWorkspace& ws, const CurveExponentials* known = nullptr);

}  // namespace felk
