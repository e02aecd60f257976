#include "engine/fit_statistics.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/models.h"

namespace felk {
namespace {

// The rate-order cases of model 3, tested in this order: when rates (r1, r2, r3) of the pairs
// satisfy r[a] >= r[b] >= r[c], the pairs a, b, c take places 1, 2, 3.
constexpr std::array<std::array<int, 3>, 6> kThreeTermOrders = {{
    {0, 1, 2},
    {0, 2, 1},
    {1, 0, 2},
    {1, 2, 0},
    {2, 0, 1},
    {2, 1, 0},
}};

void SwapPairs(ParamArray& v, int first, int second) {
  std::swap(v[first], v[second]);
  std::swap(v[first + 1], v[second + 1]);
}

bool AllFinite(const FitWorkspace& ws) {
  for (int j = 1; j <= ws.ParamCount; ++j)
    if (!std::isfinite(ws.Params[j]) || !std::isfinite(ws.StdErrors[j])) return false;
  for (float v : {ws.Wss, ws.CorrelationR, ws.RSquare, ws.GoodnessOfFit, ws.Aic, ws.MaxAbsError,
                  ws.MaxRelErrorPct})
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

void OrderExponentials(FitWorkspace& ws, bool with_std_errors) {
  switch (IsLinearModel(ws.ModelNo) ? CompartmentsOf(ws.ModelNo) : 0) {
    case 2:
      if (ws.Params[2] < ws.Params[4]) {
        SwapPairs(ws.Params, 1, 3);
        if (with_std_errors) SwapPairs(ws.StdErrors, 1, 3);
      }
      return;
    case 3: {
      const std::array<float, 3> rate = {ws.Params[2], ws.Params[4], ws.Params[6]};
      for (const auto& order : kThreeTermOrders) {
        if (!(rate[order[0]] >= rate[order[1]] && rate[order[1]] >= rate[order[2]])) continue;
        const ParamArray params = ws.Params;
        const ParamArray errors = ws.StdErrors;
        for (int place = 0; place < 3; ++place) {
          const int from = 2 * order[place] + 1;
          const int to = 2 * place + 1;
          ws.Params[to] = params[from];
          ws.Params[to + 1] = params[from + 1];
          if (with_std_errors) {
            ws.StdErrors[to] = errors[from];
            ws.StdErrors[to + 1] = errors[from + 1];
          }
        }
        return;
      }
      return;  // a NaN rate matches no case
    }
    default:
      return;
  }
}

FitOutcome FitStatistics(FitWorkspace& ws) {
  const int n = ws.PairCount;
  const int np = ws.ParamCount;
  const float count = static_cast<float>(n);
  const float degrees_of_freedom = static_cast<float>(n - np);
  const bool with_std_errors =
      ws.LastFitter == FitterKind::Marquardt || ws.LastFitter == FitterKind::Hartley;

  // Standard errors; with no degrees of freedom they are undefined and stay 0.
  for (int i = 1; i <= np; ++i) {
    ws.StdErrors[i] = 0;
    if (with_std_errors && degrees_of_freedom > 0) {
      ws.StdErrors[i] =
          std::sqrt(ws.SweepMatrix[i][i] / (ws.NormalMatrix[i][i] * degrees_of_freedom) * ws.Wss);
    }
  }
  // Ordering of exponentials; no standard errors after the Simplex fitter.
  OrderExponentials(ws, with_std_errors);
  ws.CompartmentCount = CompartmentCount(ws.ModelNo);

  // Unweighted correlation of observed and predicted concentrations.
  float c_sum = 0, p_sum = 0;
  for (int i = 1; i <= n; ++i) {
    c_sum += ws.Concentrations[i];
    p_sum += ws.PredictedConc[i];
  }
  const float c_bar = c_sum / count;
  const float p_bar = p_sum / count;
  float syy = 0, spp = 0, syp = 0;
  for (int i = 1; i <= n; ++i) {
    const float dc = ws.Concentrations[i] - c_bar;
    const float dp = ws.PredictedConc[i] - p_bar;
    syy += dc * dc;
    spp += dp * dp;
    syp += dc * dp;
  }
  // Constant observations or predictions leave r and R^2 undefined: 0.
  // Rounding can carry a perfect correlation just past 1; r never leaves [-1, 1].
  ws.CorrelationR = syy * spp > 0 ? std::clamp(syp / std::sqrt(syy * spp), -1.0f, 1.0f) : 0.0f;
  // Weighted Wss against the unweighted Syy, so R^2 may leave [0, 1] under 1/C^2.
  ws.RSquare = syy > 0 ? 1 - ws.Wss / syy : 0.0f;
  ws.GoodnessOfFit = degrees_of_freedom > 0 ? std::sqrt(ws.Wss / degrees_of_freedom) : 0.0f;
  ws.Aic = ws.Wss == 0 ? kAicOfPerfectFit : count * std::log(ws.Wss) + 2.0f * np;
  // Largest residuals, replaced only by a strictly larger value.
  ws.MaxAbsError = 0;
  ws.MaxRelErrorPct = 0;
  for (int i = 1; i <= n; ++i) {
    const float c = ws.Concentrations[i];
    const float relative = c != 0 ? ws.Residuals[i] / c * 100 : 0.0f;
    if (std::fabs(relative) > ws.MaxRelErrorPct) ws.MaxRelErrorPct = std::fabs(relative);
    if (std::fabs(ws.Residuals[i]) > ws.MaxAbsError) ws.MaxAbsError = std::fabs(ws.Residuals[i]);
  }
  return AllFinite(ws) ? FitOutcome::Finished : FitOutcome::Unsuitable;
}

}  // namespace felk
