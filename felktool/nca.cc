/*
 * Computes the non-compartmental quantities of one concentration-time curve and lists them under
 * their report codes. The curve is checked, cut at the last concentration above 0 and integrated
 * interval by interval; then a line through ln C of the last points gives lambda-z, on which
 * everything extrapolated to infinity depends. A quantity that cannot be computed keeps its unit
 * and carries a reason instead of a value, so an early failure still yields a complete result.
 * Reasons set for the route come first, and later steps must not overwrite them unless the whole
 * curve fails.
 */
#include "felktool/nca.h"

#include "codes/study_codes.h"

#include <cmath>
#include <initializer_list>

namespace felk::tool {
namespace {

// With a best value of 0.9950, a longer window at 0.99495 is still taken, since it lies above
// 0.9949.
constexpr double kBestWindowTolerance = 1e-4;  // adjusted R^2 within this of the best is as good
// This limit and the two below only add flags to the result; no quantity is withheld because of
// them.
constexpr double kMaxPercentExtrapolated = 20;
constexpr double kMinAdjustedR2 = 0.9;
constexpr double kMinSpan = 2;

struct Point {
  double t = 0, c = 0;
};

// Whether the rule takes the interval as an exponential fall.
bool LogInterval(AucMethod method, double c1, double c2) {
  // A fall to a value above 0 keeps the logarithm finite and nonzero. Rising, flat and zero-ending
  // intervals go by the linear rule; equal values would give 0/0 in the logarithmic one.
  return method == AucMethod::LinearUpLogDown && c2 < c1 && c2 > 0;
}

// From (1, 8) to (3, 2) the logarithmic area is 2 * 6 / ln 4 = 8.66 and the linear one is 10.
double Area(bool log, double t1, double c1, double t2, double c2) {
  const double dt = t2 - t1;
  if (log) return dt * (c1 - c2) / std::log(c1 / c2);
  return dt * (c1 + c2) / 2;
}

// Area under t * C. The logarithmic branch is the exact integral for an exponential fall: from (1,
// 8) to (3, 2), k = 0.693 and the result is 2.89 + 12.49 = 15.37. The linear branch is the
// trapezoid on the products t * C, here 14.
double MomentArea(bool log, double t1, double c1, double t2, double c2) {
  const double dt = t2 - t1;
  if (log) {
    const double k = std::log(c1 / c2) / dt;
    return (t1 * c1 - t2 * c2) / k + (c1 - c2) / (k * k);
  }
  return dt * (t1 * c1 + t2 * c2) / 2;
}

// The concentration at t inside [a, b], on the line or exponential the rule draws there.
double Interpolate(bool log, const Point& a, const Point& b, double t) {
  // Fraction of the way from a to b. Halfway between 8 and 2 the exponential gives 4 and the line
  // gives 5.
  const double f = (t - a.t) / (b.t - a.t);
  if (log) return a.c * std::exp(std::log(b.c / a.c) * f);
  return a.c + (b.c - a.c) * f;
}

struct LogLine {
  double slope = 0, intercept = 0, r2 = 0, adjusted_r2 = 0;
};

// Unweighted least squares of ln C on t, in centred sums for the sake of large times.
LogLine FitLogLine(const std::vector<Point>& p) {
  // Needs at least 3 points, because n - 2 is a divisor below, and concentrations above 0 for the
  // logarithm; the callers ensure both.
  const double n = static_cast<double>(p.size());
  double mx = 0, my = 0;
  for (const Point& q : p) mx += q.t, my += std::log(q.c);
  mx /= n, my /= n;
  double sxx = 0, sxy = 0, syy = 0;
  for (const Point& q : p) {
    const double dx = q.t - mx, dy = std::log(q.c) - my;
    sxx += dx * dx, sxy += dx * dy, syy += dy * dy;
  }
  LogLine line;
  // Without spread in time no slope exists. The default slope of 0 is returned, which the callers
  // reject as not falling.
  if (sxx <= 0) return line;
  line.slope = sxy / sxx;
  line.intercept = my - line.slope * mx;
  // Equal concentrations make syy 0, and the quotient would be 0/0.
  line.r2 = syy > 0 ? sxy * sxy / (sxx * syy) : 1;
  // Penalises short windows: an R^2 of 0.96 becomes 0.92 with 3 points but 0.947 with 5.
  line.adjusted_r2 = 1 - (1 - line.r2) * (n - 1) / (n - 2);
  return line;
}

NcaQuantity Known(double v, const std::string& unit) {
  // Overflow or a division by zero earlier on ends here as a missing value with a reason, so no
  // infinity or NaN is reported.
  if (!std::isfinite(v)) return {std::nullopt, unit, "not finite"};
  return {v, unit, ""};
}

void Missing(const std::string& why, std::initializer_list<NcaQuantity*> quantities) {
  for (NcaQuantity* q : quantities) {
    q->value.reset();
    q->reason = why;
  }
}

// A typed time matches a sampling time when both are the same single-precision number.
bool SameTime(double typed, double sampled) {
  // The double 0.1 and the single-precision 0.1 widened to double differ, so comparing as doubles
  // could miss a time the user typed correctly.
  return static_cast<float>(typed) == static_cast<float>(sampled);
}

struct Units {
  std::string time, conc, rate, auc, aumc, clearance, volume;
};

// The order must follow the members of Units, as all are strings and a swap would compile. Nothing
// is simplified: mg, h and mg/L give a clearance in "mg/h/(mg/L)".
Units Compose(const NcaUnits& u) {
  return {u.time,
          u.conc,
          "1/" + u.time,
          "(" + u.conc + ")*" + u.time,
          "(" + u.conc + ")*" + u.time + "^2",
          u.dose + "/" + u.time + "/(" + u.conc + ")",
          "(" + u.dose + ")/(" + u.conc + ")"};
}

}  // namespace

NcaResult NonCompartmentalAnalysis(const NcaCurve& curve, const NcaOptions& options,
                                   const NcaUnits& nca_units) {
  const Units u = Compose(nca_units);
  NcaResult r;
  r.route_code = curve.route_code;
  r.extravascular = curve.route_code == kExtravascular;
  r.interval_asked = options.auc_interval.has_value();
  // Units are set before any return, so quantities that end up missing still have theirs.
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
  // A quantity left out of this list would show neither value nor reason when the curve is
  // rejected.
  NcaQuantity* const all[] = {&r.cmax, &r.tmax, &r.clast, &r.tlast, &r.c0, &r.lambda_z,
                              &r.lambda_z_first, &r.lambda_z_last, &r.lambda_z_points, &r.r2,
                              &r.adjusted_r2, &r.half_life, &r.span, &r.auc_last,
                              &r.auc_inf_obs, &r.auc_inf_pred, &r.percent_extrapolated_obs,
                              &r.percent_extrapolated_pred, &r.aumc_last, &r.aumc_inf, &r.mrt,
                              &r.clearance, &r.volume_z, &r.volume_ss, &r.auc_interval};
  auto missing_all = [&](const std::string& why) {
    for (NcaQuantity* q : all) Missing(why, {q});
  };
  if (curve.route_code != kIntravenous) Missing("not an i.v. bolus", {&r.c0});
  if (curve.route_code == kExtravascular) Missing("not for extravascular data", {&r.volume_ss});
  if (!options.auc_interval) Missing("not asked for", {&r.auc_interval});

  std::vector<Point> obs;
  // Stops at the shorter list, so surplus times or concentrations are ignored.
  for (std::size_t i = 0; i < curve.times.size() && i < curve.concentrations.size(); ++i) {
    obs.push_back({curve.times[i], curve.concentrations[i]});
  }
  if (obs.empty()) {
    missing_all("no points");
    return r;
  }
  for (std::size_t i = 1; i < obs.size(); ++i) {
    // Strictly increasing times keep every interval longer than 0, which the divisions by a time
    // difference rely on.
    if (obs[i].t <= obs[i - 1].t) {
      missing_all("sampling times not increasing");
      return r;
    }
  }
  if (obs.front().t < 0) {
    missing_all("sampling time before the dose");
    return r;
  }

  std::size_t peak = 0;
  // The strict comparison keeps the first of equal maxima, so Tmax is the earliest.
  for (std::size_t i = 1; i < obs.size(); ++i) if (obs[i].c > obs[peak].c) peak = i;
  r.cmax = Known(obs[peak].c, u.conc);
  r.tmax = Known(obs[peak].t, u.time);
  // A count, not an index: concentrations 5, 3, 0, 0 give 2, and Tlast is the time of the second
  // point. Zeros between positive values are kept.
  std::size_t last = obs.size();
  while (last > 0 && obs[last - 1].c <= 0) --last;
  if (last == 0) {
    const std::string why = "no concentration above 0";
    // Cmax and Tmax stay known: a curve of zeros has Cmax 0 at its first time.
    for (NcaQuantity* q : all) {
      if (q != &r.cmax && q != &r.tmax) Missing(why, {q});
    }
    return r;
  }
  const std::size_t last_index = last - 1;
  const double clast = obs[last_index].c, tlast = obs[last_index].t;
  r.clast = Known(clast, u.conc);
  r.tlast = Known(tlast, u.time);

  // The area curve starts at the dose: at 0 for an infusion or an extravascular dose, at C0 for
  // a bolus. C0 is the first two points extrapolated back when they fall, else the first point.
  std::vector<Point> area_curve;
  if (curve.route_code == kIntravenous) {
    double c0 = obs[0].c;
    // For points (1, 8) and (2, 4), C0 is 8 * (8 / 4)^(1 / 1) = 16.
    if (obs[0].t > 0 && obs.size() > 1 && obs[1].c < obs[0].c && obs[1].c > 0) {
      c0 = obs[0].c * std::pow(obs[0].c / obs[1].c, obs[0].t / (obs[1].t - obs[0].t));
    }
    r.c0 = Known(c0, u.conc);
    // A sample at time 0 already starts the curve; adding another point there would make an
    // interval of length 0.
    if (obs[0].t > 0) area_curve.push_back({0, c0});
  } else if (obs[0].t > 0) {
    area_curve.push_back({0, 0});
  }
  area_curve.insert(area_curve.end(), obs.begin(), obs.begin() + static_cast<long>(last));
  double auc = 0, aumc = 0;
  for (std::size_t i = 1; i < area_curve.size(); ++i) {
    const Point &a = area_curve[i - 1], &b = area_curve[i];
    const bool log = LogInterval(options.auc_method, a.c, b.c);
    auc += Area(log, a.t, a.c, b.t, b.c);
    aumc += MomentArea(log, a.t, a.c, b.t, b.c);
  }
  r.auc_last = Known(auc, u.auc);
  r.aumc_last = Known(aumc, u.aumc);

  // The terminal line is fitted to observed points only, never to the back-extrapolated C0,
  // and after an infusion or an extravascular dose only to points after the peak.
  std::vector<Point> usable;
  // A start time given by the user lifts the after-peak limit. If the peak is the last positive
  // point, the loop below has nothing to visit.
  const std::size_t first_allowed = options.lambda_z_start ? 0 : curve.route_code == kIntravenous ? 0 : peak + 1;
  for (std::size_t i = first_allowed; i <= last_index; ++i) {
    if (obs[i].c <= 0) continue;
    if (options.lambda_z_start && static_cast<float>(obs[i].t) < static_cast<float>(*options.lambda_z_start)) continue;
    bool excluded = false;
    for (double x : options.lambda_z_exclude) excluded = excluded || SameTime(x, obs[i].t);
    if (excluded) {
      // Records only points that would otherwise have been usable; an excluded time that matches
      // no such sample leaves no trace.
      r.window.excluded.push_back(obs[i].t);
      continue;
    }
    usable.push_back(obs[i]);
  }
  // The last n usable points, so excluded samples and zeros do not count towards n. The caller
  // must keep n within usable.size().
  auto tail = [&](std::size_t n) {
    return std::vector<Point>(usable.end() - static_cast<long>(n), usable.end());
  };
  std::optional<LogLine> best;
  std::size_t best_n = 0;
  std::string why;
  // A window set by the user is taken or refused as it is, with no fallback to the search. With
  // both options, the start time filters the points first and the last n of the remainder are
  // fitted.
  if (options.lambda_z_points || options.lambda_z_start) {
    const std::size_t n = options.lambda_z_points ? static_cast<std::size_t>(*options.lambda_z_points)
                                                  : usable.size();
    if (usable.size() < n || n < 3) {
      why = "fewer than " + std::to_string(std::max<std::size_t>(n, 3)) + " points for lambda-z";
    } else if (LogLine line = FitLogLine(tail(n)); line.slope < 0) {
      best = line;
      best_n = n;
    } else {
      why = "no falling terminal phase";
    }
  } else {
    // The largest adjusted R^2 over every window of 3 or more of the last points; then the
    // longest window within the tolerance of it.
    std::vector<std::optional<LogLine>> lines(usable.size() + 1);
    // Adjusted R^2 can be negative (3 points with R^2 0.2 give -0.6), so 0 would not do as a
    // starting value.
    double top = -INFINITY;
    for (std::size_t n = 3; n <= usable.size(); ++n) {
      LogLine line = FitLogLine(tail(n));
      if (line.slope >= 0) continue;
      lines[n] = line;
      top = std::max(top, line.adjusted_r2);
    }
    // Goes from the longest window down and stops at the first within tolerance. Windows that do
    // not fall have no entry and are passed over.
    for (std::size_t n = usable.size(); n >= 3 && !best; --n) {
      if (lines[n] && lines[n]->adjusted_r2 >= top - kBestWindowTolerance) {
        best = lines[n];
        best_n = n;
      }
    }
    if (!best) {
      why = usable.size() < 3 ? (curve.route_code == kIntravenous ? "fewer than 3 points"
                                                       : "fewer than 3 points after Cmax")
                              : "no falling terminal phase";
    }
  }
  if (!best) {
    Missing(why, {&r.lambda_z, &r.lambda_z_first, &r.lambda_z_last, &r.lambda_z_points, &r.r2,
                  &r.adjusted_r2, &r.half_life, &r.span, &r.auc_inf_obs, &r.auc_inf_pred,
                  &r.percent_extrapolated_obs, &r.percent_extrapolated_pred, &r.aumc_inf, &r.mrt,
                  &r.clearance, &r.volume_z});
    // For extravascular data the reason given at the start stays in place.
    if (curve.route_code != kExtravascular) Missing(why, {&r.volume_ss});
  } else {
    const std::vector<Point> window = tail(best_n);
    r.window.found = true;
    r.window.first_time = window.front().t;
    r.window.last_time = window.back().t;
    r.window.points = static_cast<int>(best_n);
    r.window.intercept = best->intercept;
    for (const Point& p : window) r.window.times.push_back(p.t);
    // Above 0, since only falling lines are accepted; the divisions below depend on it.
    const double lz = -best->slope;
    r.lambda_z = Known(lz, u.rate);
    r.lambda_z_first = Known(r.window.first_time, u.time);
    r.lambda_z_last = Known(r.window.last_time, u.time);
    r.lambda_z_points = Known(static_cast<double>(best_n), "");
    r.r2 = Known(best->r2, "");
    r.adjusted_r2 = Known(best->adjusted_r2, "");
    const double half_life = std::log(2.0) / lz;
    r.half_life = Known(half_life, u.time);
    r.span = Known((r.window.last_time - r.window.first_time) / half_life, "");
    // The fitted line's value at Tlast, even if that sample was excluded from the fit.
    const double clast_pred = std::exp(best->intercept - lz * tlast);
    // The area beyond Tlast is C / lambda-z. With an area of 80 up to Tlast, Clast 2 and lambda-z
    // 0.1, the tail is 20 and the total 100; 20 % extrapolated is not yet flagged.
    const double auc_obs = auc + clast / lz, auc_pred = auc + clast_pred / lz;
    // The tail of t * C from Tlast on: with Tlast 10 and the same Clast and lambda-z it is 200 +
    // 200 = 400.
    const double aumc_inf = aumc + clast * tlast / lz + clast / (lz * lz);
    r.auc_inf_obs = Known(auc_obs, u.auc);
    r.auc_inf_pred = Known(auc_pred, u.auc);
    r.percent_extrapolated_obs = Known((auc_obs - auc) / auc_obs * 100, "%");
    r.percent_extrapolated_pred = Known((auc_pred - auc) / auc_pred * 100, "%");
    r.aumc_inf = Known(aumc_inf, u.aumc);
    // Half the infusion time is subtracted because the drug enters, on average, that long after
    // the start.
    const double mrt = aumc_inf / auc_obs - (curve.route_code == kInfusion ? curve.infusion_time / 2 : 0);
    r.mrt = Known(mrt, u.time);
    if (curve.dose > 0) {
      const double cl = curve.dose / auc_obs;
      r.clearance = Known(cl, u.clearance);
      r.volume_z = Known(cl / lz, u.volume);
      if (curve.route_code != kExtravascular) r.volume_ss = Known(mrt * cl, u.volume);
    } else {
      Missing("no dose", {&r.clearance, &r.volume_z});
      if (curve.route_code != kExtravascular) Missing("no dose", {&r.volume_ss});
    }
    // Only the share based on the observed Clast is flagged, not the predicted one.
    if (r.percent_extrapolated_obs.value && *r.percent_extrapolated_obs.value > kMaxPercentExtrapolated) {
      r.flags.push_back("% extrapolated above 20");
    }
    if (best->adjusted_r2 < kMinAdjustedR2) r.flags.push_back("adjusted R² below 0.9");
    if (r.span.value && *r.span.value < kMinSpan) r.flags.push_back("span below 2");
  }

  if (options.auc_interval) {
    const double from = r.interval_from, to = r.interval_to;
    double area = 0;
    for (std::size_t i = 1; i < area_curve.size(); ++i) {
      const Point &a = area_curve[i - 1], &b = area_curve[i];
      // Clips the segment to the interval: for an interval from 1 to 3, a segment from 2 to 6
      // contributes 2 to 3.
      const double lo = std::max(from, a.t), hi = std::min(to, b.t);
      if (lo >= hi) continue;
      // The rule is chosen from the segment's own end points, so parts of a segment follow the
      // same curve as the whole.
      const bool log = LogInterval(options.auc_method, a.c, b.c);
      area += Area(log, lo, Interpolate(log, a, b, lo), hi, Interpolate(log, a, b, hi));
    }
    // Past Tlast the curve goes on along the terminal line from Clast.
    if (to > tlast && !r.lambda_z.value) {
      Missing("the interval ends after Tlast and lambda-z is unknown", {&r.auc_interval});
    } else {
      if (to > tlast) {
        // The interval may begin after Tlast; then the tail starts at its own lower end.
        const double lz = *r.lambda_z.value, lo = std::max(from, tlast);
        // Starting at Tlast with a very late end, this approaches Clast / lambda-z, the same tail
        // as in the observed AUC to infinity.
        area += clast / lz * (std::exp(-lz * (lo - tlast)) - std::exp(-lz * (to - tlast)));
      }
      r.auc_interval = Known(area, u.auc);
    }
  }
  return r;
}

// The entries hold addresses of quantities inside r, so r must outlive the list.
std::vector<NcaParameter> NcaParameters(const NcaResult& r) {
  // For extravascular data the absorbed fraction is unknown, so the same clearance and volume are
  // listed as CL/F and Vz/F.
  const bool ev = r.extravascular;
  std::vector<NcaParameter> p = {
      {"CMAX", "Cmax", "cmax", &r.cmax},
      {"TMAX", "Tmax", "tmax", &r.tmax},
      {"CLST", "Clast", "clast", &r.clast},
      {"TLST", "Tlast", "tlast", &r.tlast},
  };
  if (r.route_code == kIntravenous) p.push_back({"C0", "C0", "c0", &r.c0});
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
  if (!ev) p.push_back({"VSSO", "Vss", "vss", &r.volume_ss});
  // Tests whether the interval was asked for, not whether it has a value, so a failed one is still
  // listed with its reason.
  if (r.interval_asked) p.push_back({"AUCINT", "AUC interval", "auc_interval", &r.auc_interval});
  return p;
}

}  // namespace felk::tool
