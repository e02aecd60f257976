#include "engine/fit_starts.h"

#include <cmath>

#include "engine/initial_estimate.h"
#include "engine/models.h"

namespace felk {
namespace {

// Fractions of the span from the earliest possible lag time to the first positive sample.
constexpr float kLagFractions[] = {0.0f, 1.0f / 3, 2.0f / 3, 0.9f};
// Fractions of each later sampling interval up to the highest sample.
constexpr float kLagFractionsAfterPositiveSamples[] = {0.5f, 0.9f};
// The further term of a two-compartment start: its share of the coefficient and its rate
// relative to k.
constexpr float kThirdTermShare = 0.1f;
constexpr float kThirdTermRateFactor = 3.0f;

bool AllFinite(const ParamArray& p, int n) {
  for (int j = 1; j <= n; ++j)
    if (!std::isfinite(p[j])) return false;
  return true;
}

// With the rates and the lag time fixed the curve is linear in its coefficients: model 6
// A (e^(-k tau) - e^(-ka tau)), models 8 and 9 P1 (e^(-alpha tau) - e^(-ka tau)) +
// P3 (e^(-beta tau) - e^(-ka tau)), 0 before the lag. Weighted least squares for them; false
// when the system is singular.
bool SolveCoefficients(const FitWorkspace& ws, int model, float lag, ParamArray& p) {
  const bool two = CompartmentsOf(model) == 2;
  double a11 = 0, a12 = 0, a22 = 0, b1 = 0, b2 = 0;
  for (int i = 1; i <= ws.PairCount; ++i) {
    const double tau = ws.Times[i] - lag;
    if (tau <= 0) continue;
    const double absorption = std::exp(-double(two ? p[5] : p[3]) * tau);
    const double f1 = std::exp(-double(p[2]) * tau) - absorption;
    const double f2 = two ? std::exp(-double(p[4]) * tau) - absorption : 0.0;
    const double w = ws.Weights[i], c = ws.Concentrations[i];
    a11 += w * f1 * f1;
    a12 += w * f1 * f2;
    a22 += w * f2 * f2;
    b1 += w * f1 * c;
    b2 += w * f2 * c;
  }
  if (!two) {
    if (!(a11 > 0)) return false;
    p[1] = static_cast<float>(b1 / a11);
    return true;
  }
  const double det = a11 * a22 - a12 * a12;
  if (!(std::fabs(det) > 1e-12 * a11 * a22) || !(a11 > 0)) return false;
  p[1] = static_cast<float>((b1 * a22 - b2 * a12) / det);
  p[3] = static_cast<float>((a11 * b2 - a12 * b1) / det);
  return true;
}

}  // namespace

std::vector<ParamArray> LagTimeStarts(const FitWorkspace& ws, int lag_model) {
  std::vector<ParamArray> starts;
  const int first_positive = [&] {
    for (int i = 1; i <= ws.PairCount; ++i)
      if (ws.Concentrations[i] > 0) return i;
    return 0;
  }();
  if (first_positive == 0) return starts;
  const int without_lag = WithoutLagOf(lag_model);
  const int lag_slot = ModelParamCount(lag_model, 2);
  // The start at `lag`: the positive points after it stripped on times counted from it.
  const auto start_at = [&](float lag) {
    FitWorkspace shifted = ws;
    int n = 0;
    for (int i = 1; i <= ws.PairCount; ++i) {
      if (!(ws.Times[i] > lag) || !(ws.Concentrations[i] > 0)) continue;
      ++n;
      shifted.Times[n] = ws.Times[i] - lag;
      shifted.Concentrations[n] = ws.Concentrations[i];
    }
    shifted.PairCount = n;
    if (n < MinimumEstimatePoints(without_lag)) return;
    SelectModel(shifted, without_lag);
    if (EstimateInitialValues(shifted).Failed()) return;
    ParamArray p{};
    for (int j = 1; j <= ModelParamCount(without_lag, 2); ++j) p[j] = shifted.Params[j];
    p[lag_slot] = lag;
    SolveCoefficients(ws, lag_model, lag, p);
    if (AllFinite(p, lag_slot)) starts.push_back(p);
  };
  const float latest = ws.Times[first_positive];
  const float earliest = first_positive > 1 ? std::max(ws.Times[first_positive - 1], 0.0f) : 0.0f;
  for (float fraction : kLagFractions) start_at(earliest + (latest - earliest) * fraction);
  // Two compartments with absorption: the lag time may also lie after low positive samples (a
  // concentration measured before the dose took effect), up to the highest sample, the rise
  // then steep right after it.
  if (CompartmentsOf(lag_model) != 2) return starts;
  int highest = first_positive;
  for (int i = first_positive; i <= ws.PairCount; ++i)
    if (ws.Concentrations[i] > ws.Concentrations[highest]) highest = i;
  for (int i = first_positive + 1; i <= highest; ++i)
    for (float fraction : kLagFractionsAfterPositiveSamples)
      start_at(ws.Times[i - 1] + (ws.Times[i] - ws.Times[i - 1]) * fraction);
  return starts;
}

std::vector<ParamArray> ThirdTermStarts(const ParamArray& one, int two_compartment_model) {
  const float a = one[1], k = one[2], ka = one[3], lag = one[4];
  ParamArray faster{}, slower{};
  // A + B = the one-compartment coefficient, so the absorption term stays as fitted.
  faster[1] = kThirdTermShare * a;
  faster[2] = k * kThirdTermRateFactor;
  faster[3] = (1 - kThirdTermShare) * a;
  faster[4] = k;
  slower[1] = (1 - kThirdTermShare) * a;
  slower[2] = k;
  slower[3] = kThirdTermShare * a;
  slower[4] = k / kThirdTermRateFactor;
  // The stripping tries the middle term with either sign; so do these starts.
  ParamArray negative = faster;
  negative[1] = -kThirdTermShare * a;
  negative[3] = (1 + kThirdTermShare) * a;
  faster[5] = slower[5] = negative[5] = ka;
  if (HasLagTime(two_compartment_model)) faster[6] = slower[6] = negative[6] = lag;
  return {faster, slower, negative};
}

ParamArray WithZeroLag(const ParamArray& without_lag, int lag_model) {
  ParamArray p = without_lag;
  p[ModelParamCount(lag_model, 2)] = 0;
  return p;
}

}  // namespace felk
