// Axis rules of the vector plots: ticks at round numbers on linear axes, whole decades with
// minor ticks at 2 to 9 on logarithmic axes, and a usable range for a single value.
#pragma once

#include <string>
#include <vector>

namespace felk::plot {

struct Tick {
  double value = 0;
  std::string label;  // empty for most minor ticks
  bool major = true;
};

struct Axis {
  double low = 0, high = 1;  // the drawn range, ends at ticks
  bool log = false;
  std::vector<Tick> ticks;  // in increasing order
};

// Ticks 1, 2 or 5 times a power of ten apart, at most 8 intervals, the range widened to the
// ticks around [low, high]. low == high gives a range around that value.
Axis LinearAxis(double low, double high);

// Whole decades from the one at or below `low` to the one at or above `high` (at least one
// decade); major ticks at the decades, minor ticks at 2-9 times each decade while there are
// at most 6 decades (labelled at 2 and 5 while there are at most 2). Both ends must be above 0.
Axis LogAxis(double low, double high);

// A round number as a tick label: "0.013" not "0.0129999", "1e+06" style only beyond 1e6.
std::string TickLabel(double value, double step);

}  // namespace felk::plot
