/*
 * Compares three values of an analysis result with fixed limits and returns a text for each one
 * beyond its limit, the order of the checks being the order of the texts.
 */
#include "nca/flags.h"

namespace felk::nca {
namespace {

// The flag texts below spell these limits out, so a changed limit needs its text changed too.
constexpr double kMaxPercentExtrapolated = 20;
constexpr double kMinAdjustedR2 = 0.9;
constexpr double kMinSpan = 2;

}  // namespace

std::vector<std::string> QualityFlags(const NcaResult& r) {
  std::vector<std::string> flags;
  const auto& extrapolated = r.percent_extrapolated_obs.value;
  if (extrapolated && *extrapolated > kMaxPercentExtrapolated) {
    flags.push_back("% extrapolated above 20");
  }
  if (r.adjusted_r2.value && *r.adjusted_r2.value < kMinAdjustedR2) {
    flags.push_back("adjusted R² below 0.9");
  }
  if (r.span.value && *r.span.value < kMinSpan) flags.push_back("span below 2");
  return flags;
}

}  // namespace felk::nca
