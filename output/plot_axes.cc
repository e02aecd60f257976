#include "output/plot_axes.h"

#include <cmath>

#include "study_files/number_text.h"

namespace felk {
namespace {

// INT(log10 v) of a positive finite v: at most 38 in magnitude for a float, so the int holds it.
int DecadeOf(float v) { return static_cast<int>(std::floor(std::log10(v))); }

float TenTo(int e) { return std::pow(10.0f, static_cast<float>(e)); }

bool UsablePositive(float v) { return v > 0 && std::isfinite(v); }

// A whole count of steps; ranges here are small, but a rounding residue must not cut a tick.
int StepCount(float span, float step) {
  const float n = std::round(span / step);
  return n >= 1 && n <= 1000 ? static_cast<int>(n) : 1;
}

}  // namespace

LinearAxis MakeLinearAxis(float largest) {
  // An axis needs a positive maximum; a curve that is 0 everywhere is drawn on the unit axis.
  if (!UsablePositive(largest)) largest = 1;
  LinearAxis axis;
  axis.Step = TenTo(DecadeOf(largest));
  axis.Top = std::floor(largest / axis.Step + 1) * axis.Step;
  axis.Intervals = StepCount(axis.Top, axis.Step);
  return axis;
}

LogAxis MakeLogAxis(float largest, float smallest) {
  if (!UsablePositive(largest)) largest = 1;
  if (!UsablePositive(smallest) || smallest > largest) smallest = largest;
  LogAxis axis;
  const int top_decade = DecadeOf(largest) + 1;
  const int bottom_decade = DecadeOf(smallest);
  axis.Top = TenTo(top_decade);
  axis.Bottom = TenTo(bottom_decade);
  axis.BottomDecade = bottom_decade;
  const float decades = std::floor(std::log10(axis.Top / axis.Bottom) + 0.1f);
  // Decades at the ends of the float range can leave Top or Bottom at infinity or zero.
  axis.Decades =
      decades >= 1 && decades <= 100 ? static_cast<int>(decades) : top_decade - bottom_decade;
  return axis;
}

float DecadeValue(const LogAxis& axis, int i) { return TenTo(axis.BottomDecade + i); }

TimeAxis MakeTimeAxis(float tmax) {
  if (!UsablePositive(tmax)) tmax = 1;
  TimeAxis axis;
  axis.Step = 6 * TenTo(DecadeOf(tmax) - 1);
  axis.End = std::floor(tmax / axis.Step + 1) * axis.Step;
  axis.Intervals = StepCount(axis.End, axis.Step);
  return axis;
}

ResidualAxis MakeResidualAxis(float rmax) {
  ResidualAxis axis;
  if (!UsablePositive(rmax)) return axis;  // a perfect fit: its residuals lie on the zero line
  const int e = DecadeOf(rmax);
  const float top = std::floor(rmax / TenTo(e) + 1);
  axis.Top = top >= 1 && top <= 10 ? static_cast<int>(top) : 10;
  axis.Scale = TenTo(-e);
  return axis;
}

std::string TickLabel(float value, std::size_t max_length) {
  std::string text = NumberText(value);
  if (max_length != 0 && text.size() > max_length) text.resize(max_length);
  return text;
}

}  // namespace felk
