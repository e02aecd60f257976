// A second, model-free analysis beside the package's spline moments: observed peak and last
// values, areas by the linear-up/log-down (or linear) trapezoid rule, and the terminal slope
// lambda-z fitted to observed points only, with the window chosen by adjusted R^2.
//
// The result is a plain struct per curve with every value, its unit and the reason when it is
// missing, the lambda-z window and the quality flags; exports, summaries and reports read it.
// The parts: areas.h (the trapezoid rules), window_search.h (lambda-z), derived.h (the values
// after the terminal line), flags.h (quality flags).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace felk::nca {

enum class AucMethod { LinearUpLogDown, Linear };

struct NcaOptions {
  // A fixed lambda-z window instead of the best adjusted R^2: the last N usable points, or every
  // usable point at or after a start time. At most one of the two is set.
  std::optional<int> lambda_z_points;
  std::optional<double> lambda_z_start;
  std::vector<double> lambda_z_exclude;  // sampling times left out of the lambda-z regression
  // A partial area from A to B (A < B), interpolated at both ends by the area rule.
  std::optional<std::pair<double, double>> auc_interval;
  AucMethod auc_method = AucMethod::LinearUpLogDown;
};

// The study's own units, from which every value's unit is composed.
struct NcaUnits {
  std::string time = "h", conc = "mg/L", dose = "mg";
};

struct NcaCurve {
  std::span<const float> times, concentrations;  // observed points, in time order
  int route_code = 0;                            // 0 i.v. bolus, 1 i.v. infusion, 2 extravascular
  double dose = 0;
  double infusion_time = 0;
};

// A value with its unit, or the short reason why it could not be computed.
struct NcaQuantity {
  std::optional<double> value;
  std::string unit;
  std::string reason;
};

// The observed points the terminal line was fitted to.
struct LambdaZWindow {
  bool found = false;
  double first_time = 0, last_time = 0;
  int points = 0;
  double intercept = 0;          // ln C at time 0 on the fitted line
  std::vector<double> times;     // the points used, in time order
  std::vector<double> excluded;  // sampling times left out by --lambda-z-exclude
};

struct NcaResult {
  int route_code = 0;
  bool extravascular = false;  // CL and Vz are then CL/F and Vz/F
  NcaQuantity cmax, tmax, clast, tlast, c0;
  NcaQuantity lambda_z, lambda_z_first, lambda_z_last, lambda_z_points, r2, adjusted_r2, half_life,
      span;
  NcaQuantity auc_last, auc_inf_obs, auc_inf_pred, percent_extrapolated_obs,
      percent_extrapolated_pred, aumc_last, aumc_inf, mrt, clearance, volume_z, volume_ss;
  bool interval_asked = false;
  NcaQuantity auc_interval;  // only when asked for, from `interval_from` to `interval_to`
  double interval_from = 0, interval_to = 0;
  LambdaZWindow window;
  std::vector<std::string>
      flags;  // "% extrapolated above 20", "adjusted R² below 0.9", "span below 2"
};

NcaResult NonCompartmentalAnalysis(const NcaCurve& curve, const NcaOptions& options,
                                   const NcaUnits& units);

// The values of a result in a fixed order, each with its CDISC PP test code (CL and Vz take
// their extravascular codes CLFO and VZFO for such data), a label and the member it reads.
struct NcaParameter {
  std::string code;   // CMAX, TMAX, ..., AUCINT
  std::string label;  // "Cmax", "CL/F", ...
  std::string key;    // a column name: cmax, tmax, ..., cl_f
  const NcaQuantity* quantity = nullptr;
};
std::vector<NcaParameter> NcaParameters(const NcaResult& result);

}  // namespace felk::nca
