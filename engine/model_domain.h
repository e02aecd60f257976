// The domain of models 1-9: every rate constant above 0 and a lag time of 0 or more. The
// automatic and batch computations store only fits inside it.
#pragma once

#include <array>
#include <span>

namespace felk {

// The indices of the rate constants of models 1-9 in the parameter order of models.h; empty
// for other models.
inline std::span<const int> RateIndices(int model) {
  static constexpr std::array<int, 3> kIndices[] = {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}, {2, 4, 6},
                                                    {2, 0, 0}, {2, 4, 0}, {2, 3, 0}, {2, 3, 0},
                                                    {2, 4, 5}, {2, 4, 5}};
  static constexpr int kCounts[] = {0, 1, 2, 3, 1, 2, 2, 2, 3, 3};
  if (model < 1 || model > 9) return {};
  return std::span<const int>(kIndices[model].data(), static_cast<std::size_t>(kCounts[model]));
}

// The index of the lag time: 4 for model 6, 6 for model 8, else 0.
inline int LagIndex(int model) { return model == 6 ? 4 : model == 8 ? 6 : 0; }

template <class Params>
bool InModelDomain(int model, const Params& p) {
  for (int j : RateIndices(model))
    if (!(p[j] > 0)) return false;
  const int lag = LagIndex(model);
  return lag == 0 || p[lag] >= 0;
}

}  // namespace felk
