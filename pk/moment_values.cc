/*
 * Derives the six values of a statistical-moment record from its stored areas and terminal rate,
 * and supplies the captions, labels and units they are printed with. ComputeMomentValues first
 * settles the three areas, cutting them at the last observation if asked, then forms the mean and
 * variance from those areas. Values, labels and units share one numbering from 1 to 6.
 */
#include "pk/moment_values.h"

#include <cmath>

namespace felk {

MomentValues ComputeMomentValues(const ResultsRecord& record, const CtRecord& data,
                                 MomentArea area) {
  const float s0 = record.Params[0], s1 = record.Params[1], s2 = record.Params[2];
  const float k = record.Params[3];
  MomentValues mv;
  std::array<float, kMomentValueCount + 1>& v = mv.Value;
  v[1] = s0;
  v[2] = s1;
  v[3] = s2;
  // With a pair count outside 1 to kMaxPairs there is no last point to cut at, and the areas to
  // infinity are used unchanged.
  if (area == MomentArea::LastTime && data.PairCount >= 1 && data.PairCount <= kMaxPairs) {
    // The tails beyond the last observation, C(n) e^(-K (t - tn)), taken off the stored areas.
    const float cn = data.Concentrations[static_cast<std::size_t>(data.PairCount - 1)];
    const float tn = data.Times[static_cast<std::size_t>(data.PairCount - 1)];
    // With S0 = 20, S1 = 60, S2 = 400, K = 0.5 and a last point of 2 at time 4, the tails are 4,
    // 24 and 160, leaving 16, 36 and 240.
    v[1] = s0 - cn / k;
    v[2] = s1 - cn * tn / k - cn / (k * k);
    v[3] = s2 - cn * (tn * tn / k + 2 * tn / (k * k) + 2 / (k * k * k));
  }
  v[4] = v[2] / v[1];
  // The variance is S2/S0 less the squared mean. The areas 16, 36 and 240 give a mean of 2.25 and
  // a variance of 15 - 5.0625 = 9.9375.
  v[5] = v[3] / v[1] - (v[2] / v[1]) * (v[2] / v[1]);
  v[6] = k;
  // An infinite or NaN value stays in Value, so Defined has to be checked before it is used.
  for (int i = 1; i <= kMomentValueCount; ++i) mv.Defined[i] = std::isfinite(v[i]);
  return mv;
}

const char* MomentAreaName(MomentArea area) {
  return area == MomentArea::Infinite ? "Infinite )" : "T[n] )";
}

const std::string& MomentLabel(int k) {
  static const std::string kLabels[kMomentValueCount + 1] = {
      "", "   AUC(S0)", "   AUMC(S1)", "   S2", "   MRT", "   VRT", "   K (Terminal)"};
  return kLabels[k >= 1 && k <= kMomentValueCount ? k : 0];
}

std::string MomentUnit(const UnitStrings& units, int k) {
  switch (k) {
    case 1:
      return units.AucUnit;
    case 4:
    case 5:
      return "    " + units.TimeUnit;
    case 6:
      return "   " + units.RateUnit;
    default:
      return " ";
  }
}

}  // namespace felk
