/*
 * Turns a curve's points into starting parameters for the linear models by stripping exponential
 * terms from it and converting their coefficients and rates. EstimateInitialValues drives the
 * sequence: shift the points if needed, strip, put the points back, set the weights, convert, then
 * check that the numbers are finite. All steps work in place on one FitWorkspace, so a temporary
 * change has to be undone before the next step reads the workspace. TermsToParams may change the
 * model itself, which is why a failure restores the model number, parameter count and parameters
 * together.
 */
#include "engine/initial_estimate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "codes/study_codes.h"
#include "engine/models.h"
#include "engine/objective.h"

namespace felk {
namespace {

// The zero of a three-term curve lies within a few first sampling times of time 0; past this
// many steps of t(1)/50 the search gives up and takes no lag.
constexpr int kLagSearchSteps = 5000;

bool IsInfusionModel(int model_no) { return IsLinearModelOfRoute(model_no, kInfusion); }

// P1 of the infusion models from the post-infusion coefficient.
float InfusionAmplitude(float b, float lambda, float infusion_time) {
  // The shifted curve starts at the end of infusion, where a term has reached only the fraction 1
  // - e^(-lambda T) of P1. With lambda 0.5 and T 2 that is 0.632, so b = 6.32 gives 10. T = 0
  // divides by zero, and ParamsFinite then rejects the result.
  return b / (1 - std::exp(-lambda * infusion_time));
}

void OneCompartmentAbsorption(FitWorkspace& ws, const ExponentialTerms& e) {
  // Without a lag the two terms should cancel at time 0, so their sizes are averaged: -9 and 11
  // give 10.
  ws.Params[1] = (std::fabs(e.B[2]) + std::fabs(e.B[1])) / 2;
  ws.Params[2] = e.Lambda[2];
  ws.Params[3] = e.Lambda[1];
  ws.Params[4] = 0;  // shown as the lag time, not fitted
}

// Models 8 and 9 (three terms, extravascular), with the lag time already decided.
void TwoCompartmentAbsorption(FitWorkspace& ws, const ExponentialTerms& e, float tlag) {
  ParamArray& p = ws.Params;
  // Moves the term's origin from 0 to tlag: B e^(-L t) equals B e^(-L tlag) e^(-L (t - tlag)). B =
  // 10, L = 0.5 and tlag = 1 give 6.07.
  p[3] = e.B[3] * std::exp(-e.Lambda[3] * tlag);
  p[4] = e.Lambda[3];
  p[6] = tlag;
  auto absorption_first = [&] {
    p[1] = e.B[1] * std::exp(-e.Lambda[1] * tlag);
    p[2] = e.Lambda[1];
    p[5] = e.Lambda[2];
  };
  if (e.B[2] >= 0) {
    // The middle term is taken as the distribution phase unless the absorption term fits
    // clearly better (by more than 10%) in its place.
    p[1] = e.B[2] * std::exp(-e.Lambda[2] * tlag);
    p[2] = e.Lambda[2];
    p[5] = e.Lambda[1];
    const ParamArray first = p;
    WeightedSumOfSquares(ws);
    const float s1 = ws.Wss;
    absorption_first();
    WeightedSumOfSquares(ws);
    const float s2 = ws.Wss;
    // With s1 = 10, an s2 of 9.5 keeps the first assignment (10.45) and 9 replaces it (9.9). The
    // negated test also keeps the first when either sum is NaN. ws.Wss still holds s2 afterwards.
    if (!(1.1f * s2 < s1)) p = first;
  } else {
    absorption_first();
  }
  p[6] = ws.ModelNo == 8 ? tlag : 0;
}

bool ParamsFinite(const FitWorkspace& ws) {
  for (int j = 1; j <= ws.ParamCount; ++j) {
    if (!std::isfinite(ws.Params[j])) return false;
  }
  return true;
}

}  // namespace

SavedCurve PostInfusionShift(FitWorkspace& ws) {
  SavedCurve saved{ws.Times, ws.Concentrations, ws.PairCount};
  const int n = std::clamp(ws.PairCount, 0, kMaxPoints);
  const float infusion = ws.InfusionTime;
  // Counts the leading samples before the end of infusion, which relies on ascending times. With T
  // = 2, times 1, 2, 4 give k = 1 and become 0, 2; a sample exactly at the end stays, as time 0.
  int k = 0;
  while (k < n && ws.Times[k + 1] < infusion) ++k;
  for (int i = k + 1; i <= n; ++i) {
    ws.Times[i - k] = ws.Times[i] - infusion;
    ws.Concentrations[i - k] = ws.Concentrations[i];
  }
  ws.PairCount = n - k;
  return saved;
}

void UndoPostInfusionShift(FitWorkspace& ws, const SavedCurve& saved) {
  ws.Times = saved.Times;
  ws.Concentrations = saved.Concentrations;
  ws.PairCount = saved.PairCount;
}

int MinimumEstimatePoints(int model_no) {
  switch (StripShapeOf(model_no).TermCount) {
    case 1:
      return 3;
    case 2:
      return 4;
    default:
      return 6;
  }
}

float ThreeTermLagTime(const ExponentialTerms& terms, float first_time) {
  const float s0 = terms.B[1] + terms.B[2] + terms.B[3];
  float h = first_time / 50;
  if (s0 == 0 || h == 0 || !std::isfinite(h)) return 0;
  // A curve positive at time 0 is searched backwards, otherwise forwards. For t(1) = 0.5 the step
  // is 0.01 and the search reaches 50 either way.
  if (s0 > 0) h = -h;
  for (int k = 1; k <= kLagSearchSteps; ++k) {
    const float t = static_cast<float>(k) * h;
    // The product is zero or negative once the curve has reached or crossed zero, so the result
    // can lie up to one step past the true zero.
    if (s0 * terms.At(t) <= 0) return t;
  }
  return 0;
}

TermsConversion TermsToParams(FitWorkspace& ws, const ExponentialTerms& e, bool automatic_rules) {
  TermsConversion conv;
  ParamArray& p = ws.Params;
  const float T = ws.InfusionTime;
  switch (ws.ModelNo) {
    case 1:
    case 2:
    case 3:
      for (int k = 1; k <= e.TermCount; ++k) {
        p[2 * k - 1] = e.B[k];
        p[2 * k] = e.Lambda[k];
      }
      break;
    case 4:
    case 5:
      for (int k = 1; k <= e.TermCount; ++k) {
        p[2 * k - 1] = InfusionAmplitude(e.B[k], e.Lambda[k], T);
        p[2 * k] = e.Lambda[k];
      }
      break;
    case 6: {
      // Solves B1 e^(-L1 t) + B2 e^(-L2 t) = 0 for t: -12, 10, 1.2 and 0.2 give ln(1.2) / 1 =
      // 0.18. Coefficients of equal sign give NaN, which fails the switch test below and is caught
      // by the finite checks in EstimateInitialValues.
      const float tlag = std::log(-e.B[1] / e.B[2]) / (e.Lambda[1] - e.Lambda[2]);
      conv.LagTime = tlag;
      if (automatic_rules && tlag < 0) {
        ws.ModelNo = 7;
        ws.ParamCount = ModelParamCount(7, ws.RouteCode);
        conv.SwitchedModel = true;
        OneCompartmentAbsorption(ws, e);
        break;
      }
      p[2] = e.Lambda[2];
      p[3] = e.Lambda[1];
      p[4] = tlag;
      p[1] = e.B[2] * std::exp(-p[2] * tlag);
      break;
    }
    case 7:
      OneCompartmentAbsorption(ws, e);
      break;
    case 8:
    case 9: {
      float tlag = ThreeTermLagTime(e, ws.Times[1]);
      conv.LagTime = tlag;
      if (automatic_rules && tlag < 0) {
        tlag = 0;
        // Model 9 with a negative lag is only clamped to 0 and does not count as switched;
        // conv.LagTime keeps the negative value.
        conv.SwitchedModel = ws.ModelNo == 8;
        ws.ModelNo = 9;
        ws.ParamCount = ModelParamCount(9, ws.RouteCode);
      }
      TwoCompartmentAbsorption(ws, e, tlag);
      break;
    }
    default:
      break;
  }
  return conv;
}

InitialEstimate EstimateInitialValues(FitWorkspace& ws, const EstimateOptions& options) {
  InitialEstimate est;
  const int model = ws.ModelNo;
  if (!IsLinearModel(model)) return est;
  const int model_before = ws.ModelNo;
  const int count_before = ws.ParamCount;
  const ParamArray params_before = ws.Params;
  ws.ParamCount = ModelParamCount(model, ws.RouteCode);
  auto fail = [&] {
    ws.ModelNo = model_before;
    ws.ParamCount = count_before;
    ws.Params = params_before;
    est.Outcome = EstimateOutcome::EstimateFailed;
    return est;
  };

  // Strip the points in use; the points as read are back before anything else happens.
  const bool shift = ws.RouteCode == kInfusion && IsInfusionModel(model);
  const SavedCurve saved = shift ? PostInfusionShift(ws) : SavedCurve{};
  const auto n = static_cast<std::size_t>(std::clamp(ws.PairCount, 0, kMaxPoints));
  // Counts the points left after the shift, so samples taken during the infusion do not help to
  // reach the minimum.
  if (options.AutomaticRules && static_cast<int>(n) < MinimumEstimatePoints(model)) {
    if (shift) UndoPostInfusionShift(ws, saved);
    est.TooFewPoints = true;
    est.PointsInUse = static_cast<int>(n);
    return fail();
  }
  PointArray weights{};
  float mean = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    weights[i] = WeightOf(ws.WeightCode, ws.Concentrations[i]);
    mean += ws.Concentrations[i];
  }
  mean = n > 0 ? mean / static_cast<float>(n) : 0;
  float syy = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    syy += (ws.Concentrations[i] - mean) * (ws.Concentrations[i] - mean);
  }
  // The workspace arrays are used from index 1, hence the + 1. The spans view ws.Times and
  // ws.Concentrations directly, so the undo must wait until stripping is done.
  const StripPoints points{std::span<const float>(ws.Times.data() + 1, n),
                           std::span<const float>(ws.Concentrations.data() + 1, n),
                           std::span<const float>(weights.data() + 1, n), syy};
  const StripShape shape = StripShapeOf(model);
  est.BestTerms = options.FixedSplit
                      ? StripCurveAt(points, shape, options.TerminalCount, options.MiddleCount)
                      : StripCurve(points, shape);
  if (shift) UndoPostInfusionShift(ws, saved);
  if (!est.BestTerms.Found) return fail();

  // Must follow the undo, so that the weights cover the whole curve, and precede TermsToParams,
  // whose trials for models 8 and 9 use them.
  SetWeights(ws);
  const TermsConversion conv = TermsToParams(ws, est.BestTerms.Terms, options.AutomaticRules);
  // LagTime is tested separately because a switch to model 7 drops it from the parameters, where
  // an infinite value would go unnoticed.
  if (!ParamsFinite(ws) || !std::isfinite(conv.LagTime)) return fail();
  est.LagTime = conv.LagTime;
  est.SwitchedModel = conv.SwitchedModel;
  est.Outcome = EstimateOutcome::Estimated;
  return est;
}

}  // namespace felk
