#include "felktool/nca.h"

#include "codes/study_codes.h"

#include <cmath>
#include <vector>

namespace felk::tool {
namespace {

NcaValue Missing(std::string reason) { return {std::nullopt, std::move(reason)}; }
NcaValue Known(double v) {
  if (!std::isfinite(v)) return Missing("not finite");
  return {v, ""};
}

// The area of one interval: linear while the curve rises or stays, logarithmic while it falls.
double IntervalArea(double t1, double c1, double t2, double c2) {
  const double dt = t2 - t1;
  if (c2 < c1 && c2 > 0) return dt * (c1 - c2) / std::log(c1 / c2);
  return dt * (c1 + c2) / 2;
}

double IntervalMomentArea(double t1, double c1, double t2, double c2) {
  const double dt = t2 - t1;
  if (c2 < c1 && c2 > 0) {
    const double k = std::log(c1 / c2) / dt;
    return (t1 * c1 - t2 * c2) / k + (c1 - c2) / (k * k);
  }
  return dt * (t1 * c1 + t2 * c2) / 2;
}

struct LogLine {
  double slope = 0, adjusted_r2 = -1;
};

LogLine FitLogLine(const std::vector<double>& t, const std::vector<double>& c, std::size_t from) {
  const std::size_t n = t.size() - from;
  double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  for (std::size_t i = from; i < t.size(); ++i) {
    const double y = std::log(c[i]);
    sx += t[i], sy += y, sxx += t[i] * t[i], sxy += t[i] * y, syy += y * y;
  }
  const double lxx = sxx - sx * sx / n, lxy = sxy - sx * sy / n, lyy = syy - sy * sy / n;
  LogLine line;
  if (lxx <= 0) return line;
  line.slope = lxy / lxx;
  const double r2 = lyy > 0 ? lxy * lxy / (lxx * lyy) : 1;
  line.adjusted_r2 = 1 - (1 - r2) * static_cast<double>(n - 1) / static_cast<double>(n - 2);
  return line;
}

}  // namespace

NcaResult NonCompartmentalAnalysis(std::span<const float> t_in, std::span<const float> c_in,
                                   int route_code, float dose, float infusion_time) {
  NcaResult r;
  std::vector<double> t, c;
  // The curve starts at 0 at the time of the dose, except after a bolus, whose start is
  // extrapolated from the first two points when they fall.
  if (t_in.empty()) {
    r.auc_last = r.lambda_z = r.half_life = r.auc_inf = r.percent_extrapolated = r.aumc_inf =
        r.mrt = r.clearance = r.volume_z = Missing("no points");
    return r;
  }
  if (t_in[0] > 0) {
    double c0 = 0;
    if (route_code == kIntravenous) {
      c0 = c_in[0];
      if (c_in.size() > 1 && c_in[1] < c_in[0] && c_in[1] > 0) {
        c0 = c_in[0] * std::exp(std::log(c_in[0] / c_in[1]) / (t_in[1] - t_in[0]) * t_in[0]);
      }
    }
    t.push_back(0);
    c.push_back(c0);
  }
  for (std::size_t i = 0; i < t_in.size(); ++i) {
    t.push_back(t_in[i]);
    c.push_back(c_in[i]);
  }
  double auc = 0, aumc = 0;
  for (std::size_t i = 1; i < t.size(); ++i) {
    if (t[i] <= t[i - 1]) {
      r.auc_last = r.lambda_z = r.half_life = r.auc_inf = r.percent_extrapolated = r.aumc_inf =
          r.mrt = r.clearance = r.volume_z = Missing("sampling times not increasing");
      return r;
    }
    auc += IntervalArea(t[i - 1], c[i - 1], t[i], c[i]);
    aumc += IntervalMomentArea(t[i - 1], c[i - 1], t[i], c[i]);
  }
  r.auc_last = Known(auc);

  // Terminal phase: the last 3 or more points (after the peak unless the dose was a bolus) with
  // the best adjusted R^2; within 0.0001 of the best the window with more points wins.
  std::size_t peak = 0;
  for (std::size_t i = 1; i < c.size(); ++i) if (c[i] > c[peak]) peak = i;
  const std::size_t first_allowed = route_code == kIntravenous ? 0 : peak + 1;
  std::size_t last_positive = c.size();
  while (last_positive > 0 && c[last_positive - 1] <= 0) --last_positive;
  std::vector<double> tt(t.begin(), t.begin() + static_cast<long>(last_positive));
  std::vector<double> cc(c.begin(), c.begin() + static_cast<long>(last_positive));
  LogLine best;
  std::size_t best_from = 0, best_n = 0;
  for (std::size_t from = first_allowed; from + 3 <= tt.size(); ++from) {
    bool positive = true;
    for (std::size_t i = from; i < tt.size(); ++i) positive = positive && cc[i] > 0;
    if (!positive) continue;
    LogLine line = FitLogLine(tt, cc, from);
    if (line.slope >= 0) continue;
    const std::size_t n = tt.size() - from;
    if (best_n == 0 || line.adjusted_r2 > best.adjusted_r2 + 1e-4 ||
        (line.adjusted_r2 >= best.adjusted_r2 - 1e-4 && n > best_n)) {
      best = line;
      best_from = from;
      best_n = n;
    }
  }
  if (best_n == 0) {
    const std::string why = tt.size() < first_allowed + 3
                                ? (route_code == kIntravenous ? "fewer than 3 points" : "fewer than 3 points after Cmax")
                                : "no falling terminal phase";
    r.lambda_z = r.half_life = r.auc_inf = r.percent_extrapolated = r.aumc_inf = r.mrt =
        r.clearance = r.volume_z = Missing(why);
    return r;
  }
  (void)best_from;
  const double lz = -best.slope;
  r.lambda_z = Known(lz);
  r.lambda_z_points = static_cast<int>(best_n);
  r.adjusted_r2 = best.adjusted_r2;
  r.half_life = Known(std::log(2.0) / lz);
  const double clast = cc.back(), tlast = tt.back();
  const double auc_inf = auc + clast / lz;
  const double aumc_inf = aumc + clast * tlast / lz + clast / (lz * lz);
  r.auc_inf = Known(auc_inf);
  r.percent_extrapolated = Known((auc_inf - auc) / auc_inf * 100);
  r.aumc_inf = Known(aumc_inf);
  r.mrt = Known(aumc_inf / auc_inf - (route_code == kInfusion ? infusion_time / 2.0 : 0.0));
  if (dose > 0) {
    r.clearance = Known(dose / auc_inf);
    r.volume_z = Known(dose / auc_inf / lz);
  } else {
    r.clearance = r.volume_z = Missing("no dose");
  }
  return r;
}

}  // namespace felk::tool
