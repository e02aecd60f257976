/*
 * Turns a data range into an axis whose ends and ticks fall on round numbers. A linear range gets
 * its step from RoundStep, and its ends move out to whole multiples of that step; a logarithmic
 * range becomes whole powers of ten. Both kinds take their label text from TickLabel, which picks
 * the decimals from the step. The 1e-9 allowances keep floating-point residue from adding a step
 * or a decade.
 */
#include "plot/axis.h"

#include <cmath>
#include <cstdio>

namespace felk::plot {
namespace {

// The smallest round step (1, 2 or 5 x 10^k) that cuts `span` into at most 8 intervals.
double RoundStep(double span) {
  const double raw = span / 8;
  // For 0 to 47.2, raw is 5.9 and power is 1, so 1, 2 and 5 are too small and the step is 10.
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw * (1 - 1e-9)) return m * power;
  }
  return 10 * power;
}

}  // namespace

std::string TickLabel(double value, double step) {
  if (std::fabs(value) < step * 1e-6) value = 0;  // a sum of steps that should be 0
  char buf[32];
  if (value != 0 && (std::fabs(value) >= 1e6 || std::fabs(value) < 1e-4)) {
    std::snprintf(buf, sizeof buf, "%g", value);
    return buf;
  }
  // Step 0.005 gives ceil(2.30) = 3 decimals, so 0.01 reads 0.010 like its neighbours.
  const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

Axis LinearAxis(double low, double high) {
  if (high < low) std::swap(low, high);
  if (!(high > low)) {  // one value: a tenth of it either side, or 0 to 1 for a 0
    const double half = low == 0 ? 0 : std::fabs(low) * 0.1;
    if (half == 0) high = 1;
    low -= half;
    high += half;
  }
  const double step = RoundStep(high - low);
  Axis axis;
  const double first = std::floor(low / step + 1e-9);
  const double last = std::ceil(high / step - 1e-9);
  axis.low = first * step;
  axis.high = last * step;
  // A tick is k times the step, not a running sum, so rounding errors do not add up.
  for (double k = first; k <= last + 0.5; ++k)
    axis.ticks.push_back({k * step, TickLabel(k * step, step), true});
  return axis;
}

Axis LogAxis(double low, double high) {
  if (high < low) std::swap(low, high);
  int first = static_cast<int>(std::floor(std::log10(low) + 1e-9));
  int last = static_cast<int>(std::ceil(std::log10(high) - 1e-9));
  if (last <= first) last = first + 1;
  Axis axis;
  axis.log = true;
  axis.low = std::pow(10.0, first);
  axis.high = std::pow(10.0, last);
  const bool minor = last - first <= 6;
  const bool label_minor = last - first <= 2;  // few decades: 2 and 5 are labelled as well
  for (int d = first; d <= last; ++d) {
    const double decade = std::pow(10.0, d);
    const double label_step = d >= 0 ? 1 : decade;
    axis.ticks.push_back({decade, TickLabel(decade, label_step), true});
    // Minor ticks of the last decade would lie beyond the end of the axis.
    if (!minor || d == last) continue;
    for (int m = 2; m <= 9; ++m) {
      const bool labelled = label_minor && (m == 2 || m == 5);
      axis.ticks.push_back({m * decade, labelled ? TickLabel(m * decade, label_step) : "", false});
    }
  }
  return axis;
}

}  // namespace felk::plot
