/*
 * Sums areas and first moments interval by interval along a concentration curve. LogInterval picks
 * the shape of an interval from its two end concentrations, and the area, moment and interpolation
 * formulas take that choice as a flag so that they agree. AreaCurveOf builds the curve from the
 * dose on, which AreasOf integrates whole and AreaBetween between two times.
 */
#include "nca/areas.h"

#include <algorithm>
#include <cmath>

#include "codes/study_codes.h"

namespace felk::nca {

bool LogInterval(AucMethod method, double c1, double c2) {
  // A strict fall to a value above 0 keeps ln(c1 / c2) finite and nonzero; the log formulas divide
  // by it.
  return method == AucMethod::LinearUpLogDown && c2 < c1 && c2 > 0;
}

double Area(bool log, double t1, double c1, double t2, double c2) {
  const double dt = t2 - t1;
  if (log) return dt * (c1 - c2) / std::log(c1 / c2);
  return dt * (c1 + c2) / 2;
}

double MomentArea(bool log, double t1, double c1, double t2, double c2) {
  const double dt = t2 - t1;
  if (log) {
    const double k = std::log(c1 / c2) / dt;
    return (t1 * c1 - t2 * c2) / k + (c1 - c2) / (k * k);
  }
  return dt * (t1 * c1 + t2 * c2) / 2;
}

double Interpolate(bool log, const Point& a, const Point& b, double t) {
  const double f = (t - a.t) / (b.t - a.t);
  if (log) return a.c * std::exp(std::log(b.c / a.c) * f);
  return a.c + (b.c - a.c) * f;
}

AreaCurve AreaCurveOf(const std::vector<Point>& obs, std::size_t last, int route_code) {
  AreaCurve curve;
  if (route_code == kIntravenous) {
    double c0 = obs[0].c;
    // A first sample at time 0 is C0 itself. Otherwise 10 at 1 and 5 at 3 give 10 * 2^(1/2) =
    // 14.1.
    if (obs[0].t > 0 && obs.size() > 1 && obs[1].c < obs[0].c && obs[1].c > 0) {
      c0 = obs[0].c * std::pow(obs[0].c / obs[1].c, obs[0].t / (obs[1].t - obs[0].t));
    }
    curve.c0 = c0;
    if (obs[0].t > 0) curve.points.push_back({0, c0});
  } else if (obs[0].t > 0) {
    curve.points.push_back({0, 0});
  }
  curve.points.insert(curve.points.end(), obs.begin(), obs.begin() + static_cast<long>(last) + 1);
  return curve;
}

Areas AreasOf(const std::vector<Point>& curve, AucMethod method) {
  Areas areas;
  for (std::size_t i = 1; i < curve.size(); ++i) {
    const Point &a = curve[i - 1], &b = curve[i];
    const bool log = LogInterval(method, a.c, b.c);
    areas.auc += Area(log, a.t, a.c, b.t, b.c);
    areas.aumc += MomentArea(log, a.t, a.c, b.t, b.c);
  }
  return areas;
}

double AreaBetween(const std::vector<Point>& curve, AucMethod method, double from, double to) {
  double area = 0;
  for (std::size_t i = 1; i < curve.size(); ++i) {
    const Point &a = curve[i - 1], &b = curve[i];
    const double lo = std::max(from, a.t), hi = std::min(to, b.t);
    if (lo >= hi) continue;
    // Chosen from the whole interval, not the clipped ends, so partial areas that meet inside it
    // add up to the whole.
    const bool log = LogInterval(method, a.c, b.c);
    area += Area(log, lo, Interpolate(log, a, b, lo), hi, Interpolate(log, a, b, hi));
  }
  return area;
}

}  // namespace felk::nca
