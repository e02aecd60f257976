/*
 * Runs a whole non-compartmental analysis of one curve and lists its results for reports. The
 * result starts with units and the reasons known from route and options; then come the peak, the
 * last point above 0, the areas to it, the terminal line and the optional interval area. Each step
 * reads what earlier ones stored, so their order matters. Points that cannot be used, or no
 * concentration above 0, end the analysis early with reasons in place of numbers. NcaParameters
 * then picks rows and names by route.
 */
#include "nca/nca.h"

#include <vector>

#include "codes/study_codes.h"
#include "nca/areas.h"
#include "nca/derived.h"
#include "nca/flags.h"
#include "nca/points.h"
#include "nca/window_search.h"

namespace felk::nca {
namespace {

// The early exits mark values missing through this list, so a quantity left out of it would end up
// with neither a number nor a reason.
std::vector<NcaQuantity*> AllQuantities(NcaResult& r) {
  return {&r.cmax, &r.tmax, &r.clast, &r.tlast, &r.c0, &r.lambda_z, &r.lambda_z_first,
          &r.lambda_z_last, &r.lambda_z_points, &r.r2, &r.adjusted_r2, &r.half_life, &r.span,
          &r.auc_last, &r.auc_inf_obs, &r.auc_inf_pred, &r.percent_extrapolated_obs,
          &r.percent_extrapolated_pred, &r.aumc_last, &r.aumc_inf, &r.mrt, &r.clearance,
          &r.volume_z, &r.volume_ss, &r.auc_interval};
}

// Every value without a number yet, each with its unit; those the route or the options rule
// out say why.
NcaResult EmptyResult(const NcaCurve& curve, const NcaOptions& options, const ComposedUnits& u) {
  // Units are set up front so that a value that ends up missing still has one.
  NcaResult r;
  r.route_code = curve.route_code;
  r.extravascular = curve.route_code == kExtravascular;
  r.interval_asked = options.auc_interval.has_value();
  r.cmax.unit = r.clast.unit = r.c0.unit = u.conc;
  r.tmax.unit = r.tlast.unit = r.half_life.unit = r.mrt.unit = u.time;
  r.lambda_z_first.unit = r.lambda_z_last.unit = u.time;
  r.lambda_z.unit = u.rate;
  r.auc_last.unit = r.auc_inf_obs.unit = r.auc_inf_pred.unit = r.auc_interval.unit = u.auc;
  r.aumc_last.unit = r.aumc_inf.unit = u.aumc;
  r.percent_extrapolated_obs.unit = r.percent_extrapolated_pred.unit = "%";
  r.clearance.unit = u.clearance;
  r.volume_z.unit = r.volume_ss.unit = u.volume;
  if (options.auc_interval) {
    r.interval_from = options.auc_interval->first;
    r.interval_to = options.auc_interval->second;
  }
  if (curve.route_code != kIntravenous) Missing("not an i.v. bolus", {&r.c0});
  if (curve.route_code == kExtravascular) Missing("not for extravascular data", {&r.volume_ss});
  if (!options.auc_interval) Missing("not asked for", {&r.auc_interval});
  return r;
}

// Why the observed points cannot be analysed; empty when they can.
std::string UnusablePoints(const std::vector<Point>& obs) {
  if (obs.empty()) return "no points";
  // Equal times are refused as well, because the interpolation and the C0 extrapolation divide by
  // the time between two points.
  for (std::size_t i = 1; i < obs.size(); ++i) {
    if (obs[i].t <= obs[i - 1].t) return "sampling times not increasing";
  }
  // Times are known to increase by now, so checking the first one covers them all.
  if (obs.front().t < 0) return "sampling time before the dose";
  return "";
}

}  // namespace

NcaResult NonCompartmentalAnalysis(const NcaCurve& curve, const NcaOptions& options,
                                   const NcaUnits& nca_units) {
  const ComposedUnits u = Compose(nca_units);
  NcaResult r = EmptyResult(curve, options, u);
  std::vector<Point> obs;
  // Stops at the shorter of the two lists; a time without a concentration, or the reverse, is
  // dropped.
  for (std::size_t i = 0; i < curve.times.size() && i < curve.concentrations.size(); ++i) {
    obs.push_back({curve.times[i], curve.concentrations[i]});
  }
  if (const std::string why = UnusablePoints(obs); !why.empty()) {
    for (NcaQuantity* q : AllQuantities(r)) Missing(why, {q});
    return r;
  }
  // The strict comparison keeps the first of equal peaks: 3, 7, 7 gives Tmax at the second point.
  std::size_t peak = 0;
  for (std::size_t i = 1; i < obs.size(); ++i) if (obs[i].c > obs[peak].c) peak = i;
  r.cmax = Known(obs[peak].c, u.conc);
  r.tmax = Known(obs[peak].t, u.time);
  // Only trailing values are cut, zeros in between stay: 0, 8, 0, 4, 0 gives a count of 4 and
  // Clast 4.
  std::size_t count = obs.size();  // the points up to the last one above 0
  while (count > 0 && obs[count - 1].c <= 0) --count;
  // Cmax and Tmax were observed and keep their numbers, even a Cmax of 0. Returning here also
  // keeps count - 1 below from wrapping round.
  if (count == 0) {
    for (NcaQuantity* q : AllQuantities(r)) {
      if (q != &r.cmax && q != &r.tmax) Missing("no concentration above 0", {q});
    }
    return r;
  }
  const std::size_t last = count - 1;
  r.clast = Known(obs[last].c, u.conc);
  r.tlast = Known(obs[last].t, u.time);

  // Samples after Tlast are left out of the curve, so AUClast ends at the last concentration above
  // 0.
  const AreaCurve area_curve = AreaCurveOf(obs, last, curve.route_code);
  if (area_curve.c0) r.c0 = Known(*area_curve.c0, u.conc);
  const LastObserved observed{obs[last].c, obs[last].t,
                              AreasOf(area_curve.points, options.auc_method)};
  r.auc_last = Known(observed.areas.auc, u.auc);
  r.aumc_last = Known(observed.areas.aumc, u.aumc);

  const std::vector<Point> candidates =
      LambdaZCandidates(obs, peak, last, curve.route_code, options, r.window.excluded);
  const WindowChoice choice = ChooseWindow(candidates, options, curve.route_code);
  // The flags read the extrapolated percentage, adjusted R² and span from the result, so they come
  // after the terminal values. Without a line there is nothing to flag, and the reason for the
  // choice goes to the values that depend on it.
  if (choice.line) {
    SetTerminalValues(r, LastPoints(candidates, choice.points), *choice.line, observed, curve, u);
    r.flags = QualityFlags(r);
  } else {
    MarkNoTerminalLine(r, choice.why, curve.route_code);
  }
  // Has to follow the branch above: past Tlast the interval area needs lambda-z from the result.
  if (options.auc_interval) {
    SetIntervalArea(r, area_curve.points, options.auc_method, observed, u);
  }
  return r;
}

// The rows point into `r` and copy no values, so `r` must outlive the list and must not be a
// temporary.
std::vector<NcaParameter> NcaParameters(const NcaResult& r) {
  const bool ev = r.extravascular;
  std::vector<NcaParameter> p = {
      {"CMAX", "Cmax", "cmax", &r.cmax},
      {"TMAX", "Tmax", "tmax", &r.tmax},
      {"CLST", "Clast", "clast", &r.clast},
      {"TLST", "Tlast", "tlast", &r.tlast},
  };
  // Added between the two fixed groups so that C0 follows Tlast; other routes get no C0 row.
  if (r.route_code == kIntravenous) p.push_back({"C0", "C0", "c0", &r.c0});
  // After an extravascular dose the absorbed fraction F is unknown, so clearance and volume are
  // named CL/F and Vz/F. Only the names change, the numbers come from the same fields.
  const std::vector<NcaParameter> rest = {
      {"LAMZ", "Lambda z", "lambda_z", &r.lambda_z},
      {"LAMZLL", "Lambda z lower time", "lambda_z_first", &r.lambda_z_first},
      {"LAMZUL", "Lambda z upper time", "lambda_z_last", &r.lambda_z_last},
      {"LAMZNPT", "Lambda z points", "lambda_z_points", &r.lambda_z_points},
      {"R2", "R2", "r2", &r.r2},
      {"R2ADJ", "R2 adjusted", "r2_adj", &r.adjusted_r2},
      {"LAMZHL", "Half-life lambda z", "half_life", &r.half_life},
      {"LAMZSPN", "Lambda z span", "span", &r.span},
      {"AUCLST", "AUClast", "auc_last", &r.auc_last},
      {"AUCIFO", "AUCinf obs", "auc_inf_obs", &r.auc_inf_obs},
      {"AUCIFP", "AUCinf pred", "auc_inf_pred", &r.auc_inf_pred},
      {"AUCPEO", "AUC % extrapolated obs", "pct_extrap_obs", &r.percent_extrapolated_obs},
      {"AUCPEP", "AUC % extrapolated pred", "pct_extrap_pred", &r.percent_extrapolated_pred},
      {"AUMCLST", "AUMClast", "aumc_last", &r.aumc_last},
      {"AUMCIFO", "AUMCinf obs", "aumc_inf", &r.aumc_inf},
      {ev ? "MRTEVIFO" : "MRTIVIFO", "MRT", "mrt", &r.mrt},
      {ev ? "CLFO" : "CLO", ev ? "CL/F" : "CL", ev ? "cl_f" : "cl", &r.clearance},
      {ev ? "VZFO" : "VZO", ev ? "Vz/F" : "Vz", ev ? "vz_f" : "vz", &r.volume_z},
  };
  p.insert(p.end(), rest.begin(), rest.end());
  // Without an interval this makes 24 rows for a bolus, 23 for an infusion and 22 for an
  // extravascular dose.
  if (!ev) p.push_back({"VSSO", "Vss", "vss", &r.volume_ss});
  if (r.interval_asked) p.push_back({"AUCINT", "AUC interval", "auc_interval", &r.auc_interval});
  return p;
}

}  // namespace felk::nca
