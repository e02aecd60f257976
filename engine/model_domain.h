// The domain of models 1-9: every rate constant above 0 and a lag time of 0 or more, and for
// the models with lag a curve not above 0 at any sampling time before the lag time (the terms
// begin at the lag time). The automatic and batch computations store only fits inside it.
#pragma once

#include <array>
#include <span>

#include "engine/fit_workspace.h"
#include "engine/model_catalog.h"
#include "engine/model_formulas.h"

namespace felk {

// The indices of the rate constants of models 1-9 in the parameter order of models.h; empty
// for other models.
inline std::span<const int> RateIndices(int model) {
  struct Rates {
    std::array<int, kMaxModelParams> Indices{};
    std::size_t Count = 0;
  };
  static constexpr auto kRates = [] {
    std::array<Rates, kModelCatalog.size() + 1> rates{};
    for (const ModelRow& row : kModelCatalog) {
      if (row.Kind != Kinetics::Linear) continue;
      Rates& r = rates[static_cast<std::size_t>(row.Number)];
      for (int j = 1; j <= row.ParamCount; ++j)
        if (row.Params[static_cast<std::size_t>(j - 1)].Role == ParamRole::Rate)
          r.Indices[r.Count++] = j;
    }
    return rates;
  }();
  if (!IsLinearModel(model)) return {};
  const Rates& r = kRates[static_cast<std::size_t>(model)];
  return std::span<const int>(r.Indices.data(), r.Count);
}

// The index of the lag time, the last parameter of a model with one; else 0.
constexpr int LagIndex(int model) { return HasLagTime(model) ? FindModel(model)->ParamCount : 0; }

template <class Params>
bool InModelDomain(int model, const Params& p) {
  for (int j : RateIndices(model))
    if (!(p[j] > 0)) return false;
  const int lag = LagIndex(model);
  return lag == 0 || p[lag] >= 0;
}

// The curve's formula is not above 0 at the sampling times of ws before the lag time of p.
template <class Params>
bool NothingBeforeLag(const FitWorkspace& ws, int model, const Params& p) {
  const int lag = LagIndex(model);
  if (lag == 0) return true;
  for (int i = 1; i <= ws.PairCount && ws.Times[i] < p[lag]; ++i) {
    const double value = formulas::UnclippedConcentration<double>(model, p, double(ws.Times[i]),
                                                                 double(ws.InfusionTime));
    if (!(value <= 0)) return false;
  }
  return true;
}

// InModelDomain with the rule before the lag time on the sampling times of ws.
template <class Params>
bool InModelDomain(const FitWorkspace& ws, int model, const Params& p) {
  return InModelDomain(model, p) && NothingBeforeLag(ws, model, p);
}

// A lag time with something before it moves back to the earliest sampling time that breaks
// the rule, and again until none does: at its own time the curve is 0.
template <class Params>
void PullLagBack(const FitWorkspace& ws, int model, Params& p) {
  const int lag = LagIndex(model);
  if (lag == 0) return;
  for (int round = 0; round < kMaxPoints && !NothingBeforeLag(ws, model, p); ++round) {
    for (int i = 1; i <= ws.PairCount && ws.Times[i] < p[lag]; ++i) {
      const double value = formulas::UnclippedConcentration<double>(
          model, p, double(ws.Times[i]), double(ws.InfusionTime));
      if (!(value <= 0)) {
        p[lag] = ws.Times[i];
        break;
      }
    }
  }
}

}  // namespace felk
