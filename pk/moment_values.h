// The values of a statistical-moment record: the stored areas to infinity, or the areas cut at
// the last observation, with the mean residence time and its variance derived from them.
#pragma once

#include <array>
#include <string>

#include "pk/output_study.h"

namespace felk {

enum class MomentArea { Infinite = 1, LastTime = 2 };

constexpr int kMomentValueCount = 6;  // AUC, AUMC, S2, MRT, VRT, K

struct MomentValues {
  std::array<float, kMomentValueCount + 1> Value{};   // [1..6]
  std::array<bool, kMomentValueCount + 1> Defined{};  // false for a division by 0, overflow
};

// From P(1) = S0, P(2) = S1, P(3) = S2, P(4) = K and the last point of `data`.
MomentValues ComputeMomentValues(const ResultsRecord& record, const CtRecord& data,
                                 MomentArea area);

// "Infinite )" or "T[n] )", the end of the area captions.
const char* MomentAreaName(MomentArea area);
// Labels and units of the six values ("   AUC(S0)", AucUnit, ...), 1-based.
const std::string& MomentLabel(int k);
std::string MomentUnit(const UnitStrings& units, int k);

}  // namespace felk
