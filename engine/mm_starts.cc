#include "engine/mm_starts.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <utility>

#include "codes/study_codes.h"
#include "engine/double_finish.h"
#include "engine/initial_estimate.h"
#include "engine/michaelis_menten.h"
#include "engine/model_catalog.h"
#include "engine/models.h"
#include "engine/objective.h"

namespace felk {
namespace {

// Km over Cmax: from elimination at nearly constant rate to nearly linear.
constexpr float kKmOverCmax[] = {0.001f, 0.01f, 0.1f, 0.3f, 1, 3, 10, 30};

// The route's linear one-compartment model without lag time (1, 4 or 7).
int OneCompartmentModelOf(int route) {
  for (const ModelRow& row : kModelCatalog) {
    if (row.Route == route && row.Kind == Kinetics::Linear && row.Compartments == 1 &&
        !HasLagTime(row.Number))
      return row.Number;
  }
  return kNoModel;
}

// The one-compartment fit in double precision from its own estimate; false when it fails.
bool LinearFit(const FitWorkspace& ws, ParamArray& params) {
  const int model = OneCompartmentModelOf(ws.RouteCode);
  if (model == kNoModel) return false;
  FitWorkspace linear = ws;
  SelectModel(linear, model);
  linear.NonlinearKinetics = false;
  EstimateOptions rules;
  rules.AutomaticRules = true;
  if (EstimateInitialValues(linear, rules).Failed()) return false;
  SetWeights(linear);
  const DoubleFit fit = FitInDouble(linear, linear.ModelNo, linear.Params);
  params = fit.Ok ? ToFloatParams(fit.Params) : linear.Params;
  return true;
}

double CurveWss(const FitWorkspace& ws, const ParamArray& p) {
  FitWorkspace trial = ws;
  trial.Params = p;
  BasicMmSystem<double> system = BasicMmSystem<double>::FromWorkspace(trial);
  std::array<double, kMaxPoints + 1> conc{};
  const int n = ws.PairCount;
  if (!MichaelisMentenCurve(system, ws.InitialAmount,
                            std::span<const float>(ws.Times.data() + 1, n),
                            std::span<double>(conc.data(), n)))
    return HUGE_VAL;
  double wss = 0;
  for (int i = 1; i <= n; ++i) {
    const double r = ws.Concentrations[i] - conc[static_cast<std::size_t>(i - 1)];
    wss += ws.Weights[i] * r * r;
  }
  return std::isfinite(wss) ? wss : HUGE_VAL;
}

}  // namespace

bool MmParamsPossible(const ParamArray& p, int param_count) {
  for (int j = 1; j <= param_count; ++j) {
    if (!(p[j] > 0) || !std::isfinite(p[j])) return false;
  }
  return param_count >= 3;
}

std::vector<ParamArray> MmFallbackStarts(const FitWorkspace& ws) {
  FitWorkspace weighted = ws;
  SetWeights(weighted);
  float cmax = 0;
  for (int i = 1; i <= ws.PairCount; ++i) cmax = std::max(cmax, ws.Concentrations[i]);
  // Per Km (and per exchange of k and ka) the best of the weights' variants, so that every Km
  // of the grid gets a start in both basins.
  std::array<std::pair<double, ParamArray>, 2 * std::size(kKmOverCmax)> best_per_km;
  best_per_km.fill({HUGE_VAL, ParamArray{}});
  // The linear fit under every weight: a weight that lets a few low points rule the fit can
  // give a linear curve far from the data, which the ranking under ws's weight then drops.
  for (int weight = 0; weight <= 2; ++weight) {
    FitWorkspace linear_data = ws;
    linear_data.WeightCode = weight;
    ParamArray linear{};
    if (!LinearFit(linear_data, linear)) continue;
    const float a = std::fabs(linear[1]);
    // Extravascular: the linear curve is the same with k and ka exchanged (flip-flop), but the
    // Michaelis-Menten curves grown from the two are not.
    const bool oral = ws.RouteCode == kExtravascular;
    for (int exchanged = 0; exchanged <= (oral ? 1 : 0); ++exchanged) {
      const float k = std::fabs(linear[exchanged ? 3 : 2]);
      float v = 0, ka = 0;
      switch (ws.RouteCode) {
        case kIntravenous: v = ws.Dose / a; break;
        case kInfusion: v = ws.Dose / (ws.InfusionTime * a * k); break;
        default:
          ka = std::fabs(linear[exchanged ? 2 : 3]);
          v = std::fabs(ws.Dose * ka / (a * (ka - k)));
          break;
      }
      for (std::size_t r = 0; r < std::size(kKmOverCmax); ++r) {
        ParamArray p{};
        p[2] = kKmOverCmax[r] * cmax;
        p[1] = k * (p[2] + cmax);
        p[3] = v;
        p[4] = ka;
        if (!MmParamsPossible(p, ws.ParamCount)) continue;
        const double wss = CurveWss(weighted, p);
        auto& best = best_per_km[2 * r + static_cast<std::size_t>(exchanged)];
        if (wss < best.first) best = {wss, p};
      }
    }
  }
  std::vector<std::pair<double, ParamArray>> starts;
  for (const auto& start : best_per_km)
    if (start.first < HUGE_VAL) starts.push_back(start);
  std::stable_sort(starts.begin(), starts.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<ParamArray> ordered;
  for (const auto& s : starts) ordered.push_back(s.second);
  return ordered;
}

bool ChooseMmStart(FitWorkspace& ws, const MmEstimateResult& estimate) {
  ws.ParamCount = estimate.ParamCount;
  ws.InitialAmount = ws.RouteCode == kIntravenous ? ws.Dose : 0;
  if (estimate.Estimated() && MmParamsPossible(estimate.Params, estimate.ParamCount)) {
    ApplyMmEstimate(estimate, ws);
    return true;
  }
  const std::vector<ParamArray> starts = MmFallbackStarts(ws);
  if (starts.empty()) return false;
  for (int j = 1; j <= kMaxParams; ++j) ws.Params[j] = j <= ws.ParamCount ? starts.front()[j] : 0;
  return true;
}

}  // namespace felk
