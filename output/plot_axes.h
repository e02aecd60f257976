// The axes of the concentration-time plots and the diagnostic plots: ranges, steps and tick
// counts from the largest (and smallest) value shown, and the label texts.
#pragma once

#include <string>

namespace felk {

// Normal concentration axis (and the calculated-concentration axis of the residual plot):
// step 10^INT(log10 max), top the next whole step above max, Intervals = top / step.
struct LinearAxis {
  float Step = 1;
  float Top = 2;
  int Intervals = 2;
};
LinearAxis MakeLinearAxis(float largest);

// Logarithmic axis: whole decades from 10^INT(log10 smallest) to 10^(INT(log10 largest) + 1).
struct LogAxis {
  float Bottom = 1;
  float Top = 10;
  int Decades = 1;
  int BottomDecade = 0;  // Bottom = 10^BottomDecade
};
LogAxis MakeLogAxis(float largest, float smallest);
// Bottom x 10^i, as the nearest float to the power of ten, so that its label reads ".1", not
// the digits of a product's rounding residue.
float DecadeValue(const LogAxis& axis, int i);

// Time axis: step 6 x 10^(INT(log10 tmax) - 1), End the next whole step above tmax.
struct TimeAxis {
  float Step = 0.6f;
  float End = 1.2f;
  int Intervals = 2;
};
TimeAxis MakeTimeAxis(float tmax);

// Weighted-residual axis: Top a whole number 1..10 of units 10^E (E = INT(log10 rmax)), Scale
// F = 10^-E; labels run in steps of Top / 5. A largest residual of 0 gives Top 1, Scale 1.
struct ResidualAxis {
  int Top = 1;
  float Scale = 1;
};
ResidualAxis MakeResidualAxis(float rmax);

// The label of a tick: the number converted to text (leading blank for the sign), cut to at
// most max_length characters (0: whole).
std::string TickLabel(float value, std::size_t max_length = 0);

}  // namespace felk
