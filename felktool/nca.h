// A second, model-free analysis beside the package's spline moments: areas by the
// linear-up/log-down trapezoid rule and the terminal slope chosen by the best adjusted R^2.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace felk::tool {

// A value, or the short reason why it could not be computed.
struct NcaValue {
  std::optional<double> value;
  std::string reason;
};

struct NcaResult {
  NcaValue auc_last, lambda_z, half_life, auc_inf, percent_extrapolated, aumc_inf, mrt,
      clearance, volume_z;
  int lambda_z_points = 0;
  double adjusted_r2 = 0;
};

// Points t(1..N), c(1..N) in time order, after a dose at time 0 by route 0 (bolus), 1
// (infusion over `infusion_time`) or 2 (extravascular).
NcaResult NonCompartmentalAnalysis(std::span<const float> t, std::span<const float> c,
                                   int route_code, float dose, float infusion_time);

}  // namespace felk::tool
