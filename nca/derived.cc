/*
 * Turns a fitted line of ln concentration against time, with the areas to the last observed point,
 * into half-life, extrapolated areas, residence time, clearance and volumes. SetTerminalValues
 * stores the window first, because the span reads its times back from the result, then hands
 * AUCinf and MRT to the clearance step. SetIntervalArea reads lambda-z from the same result, so it
 * has to run after the terminal values are set or marked missing.
 */
#include "nca/derived.h"

#include <algorithm>
#include <cmath>

#include "codes/study_codes.h"

namespace felk::nca {
namespace {

void SetWindow(NcaResult& r, const std::vector<Point>& window, const LogLine& line,
               const ComposedUnits& u) {
  r.window.found = true;
  r.window.first_time = window.front().t;
  r.window.last_time = window.back().t;
  r.window.points = static_cast<int>(window.size());
  r.window.intercept = line.intercept;
  for (const Point& p : window) r.window.times.push_back(p.t);
  r.lambda_z = Known(-line.slope, u.rate);
  r.lambda_z_first = Known(r.window.first_time, u.time);
  r.lambda_z_last = Known(r.window.last_time, u.time);
  r.lambda_z_points = Known(static_cast<double>(window.size()), "");
  r.r2 = Known(line.r2, "");
  r.adjusted_r2 = Known(line.adjusted_r2, "");
}

// CL = dose / AUCinf obs, Vz = CL / lambda-z, Vss = MRT CL (not after an extravascular dose).
void SetClearance(NcaResult& r, double auc_obs, double lz, double mrt, const NcaCurve& curve,
                  const ComposedUnits& u) {
  // After an extravascular dose volume_ss is left untouched here, so whatever reason the result
  // already holds for it stays.
  const bool vss = curve.route_code != kExtravascular;
  if (curve.dose > 0) {
    const double cl = curve.dose / auc_obs;
    r.clearance = Known(cl, u.clearance);
    r.volume_z = Known(cl / lz, u.volume);
    if (vss) r.volume_ss = Known(mrt * cl, u.volume);
  } else {
    Missing("no dose", {&r.clearance, &r.volume_z});
    if (vss) Missing("no dose", {&r.volume_ss});
  }
}

}  // namespace

void SetTerminalValues(NcaResult& r, const std::vector<Point>& window, const LogLine& line,
                       const LastObserved& last, const NcaCurve& curve, const ComposedUnits& u) {
  SetWindow(r, window, line, u);
  const double lz = -line.slope;
  const double half_life = std::log(2.0) / lz;
  r.half_life = Known(half_life, u.time);
  r.span = Known((r.window.last_time - r.window.first_time) / half_life, "");
  const double auc = last.areas.auc, aumc = last.areas.aumc;
  // The line's own value at Tlast, which can differ from the observed Clast. A tail falling at
  // rate lz from C has the area C / lz, hence the two versions of AUCinf.
  const double clast_pred = std::exp(line.intercept - lz * last.tlast);
  const double auc_obs = auc + last.clast / lz, auc_pred = auc + clast_pred / lz;
  // The moment's tail is the integral of t C from Tlast on: Clast 1, Tlast 4 and lz 0.5 add 8 + 4
  // = 12.
  const double aumc_inf = aumc + last.clast * last.tlast / lz + last.clast / (lz * lz);
  r.auc_inf_obs = Known(auc_obs, u.auc);
  r.auc_inf_pred = Known(auc_pred, u.auc);
  // An AUC of 15 with a tail of 1 gives 1 / 16, or 6.25 %.
  r.percent_extrapolated_obs = Known((auc_obs - auc) / auc_obs * 100, "%");
  r.percent_extrapolated_pred = Known((auc_pred - auc) / auc_pred * 100, "%");
  r.aumc_inf = Known(aumc_inf, u.aumc);
  // MRT after an infusion counts from its middle.
  const double mrt =
      aumc_inf / auc_obs - (curve.route_code == kInfusion ? curve.infusion_time / 2 : 0);
  r.mrt = Known(mrt, u.time);
  SetClearance(r, auc_obs, lz, mrt, curve, u);
}

void MarkNoTerminalLine(NcaResult& r, const std::string& why, int route_code) {
  Missing(why, {&r.lambda_z, &r.lambda_z_first, &r.lambda_z_last, &r.lambda_z_points, &r.r2,
                &r.adjusted_r2, &r.half_life, &r.span, &r.auc_inf_obs, &r.auc_inf_pred,
                &r.percent_extrapolated_obs, &r.percent_extrapolated_pred, &r.aumc_inf, &r.mrt,
                &r.clearance, &r.volume_z});
  if (route_code != kExtravascular) Missing(why, {&r.volume_ss});
}

void SetIntervalArea(NcaResult& r, const std::vector<Point>& area_curve, AucMethod method,
                     const LastObserved& last, const ComposedUnits& u) {
  const double from = r.interval_from, to = r.interval_to;
  double area = AreaBetween(area_curve, method, from, to);
  // Without lambda-z there is no curve past Tlast, so the observed part is not passed off as the
  // whole interval.
  if (to > last.tlast && !r.lambda_z.value) {
    Missing("the interval ends after Tlast and lambda-z is unknown", {&r.auc_interval});
    return;
  }
  if (to > last.tlast) {
    // An interval that starts past Tlast has no observed part and is counted from its own start:
    // Clast 4, Tlast 2, lz ln 2 and 3 to 4 give 4 / ln 2 * (1/2 - 1/4) = 1.44.
    const double lz = *r.lambda_z.value, lo = std::max(from, last.tlast);
    area +=
        last.clast / lz * (std::exp(-lz * (lo - last.tlast)) - std::exp(-lz * (to - last.tlast)));
  }
  r.auc_interval = Known(area, u.auc);
}

}  // namespace felk::nca
