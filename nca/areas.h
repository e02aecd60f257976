// Areas under the observed curve by the linear-up/log-down (or linear) trapezoid rule: the curve
// the areas run along from the dose, the areas to Tlast, and a partial area.
#pragma once

#include <optional>
#include <vector>

#include "nca/points.h"

namespace felk::nca {

// Whether the rule takes the interval from c1 to c2 as an exponential fall.
bool LogInterval(AucMethod method, double c1, double c2);

// The area and the first-moment area of one interval.
double Area(bool log, double t1, double c1, double t2, double c2);
double MomentArea(bool log, double t1, double c1, double t2, double c2);

// The concentration at t inside [a, b], on the line or exponential the rule draws there.
double Interpolate(bool log, const Point& a, const Point& b, double t);

// The curve the areas run along: from the dose (0 after an infusion or an extravascular dose,
// C0 for a bolus) through the observed points up to and with `last` (Tlast's index).
struct AreaCurve {
  std::vector<Point> points;
  std::optional<double> c0;  // a bolus: the first two points extrapolated back when they fall
};
AreaCurve AreaCurveOf(const std::vector<Point>& observed, std::size_t last, int route_code);

struct Areas {
  double auc = 0, aumc = 0;
};
Areas AreasOf(const std::vector<Point>& curve, AucMethod method);

// The area between `from` and `to` inside the curve, interpolated at both ends by the rule.
double AreaBetween(const std::vector<Point>& curve, AucMethod method, double from, double to);

}  // namespace felk::nca
