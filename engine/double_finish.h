// A Levenberg-Marquardt fit in double precision on the objective of models 1-9: the same
// clipped curve, the same weights and the same exponent guard as the fitters, run to a tight
// tolerance. The automatic and batch computations finish their fits with it; the stored result
// stays single precision.
#pragma once

#include <array>

#include "engine/fit_workspace.h"

namespace felk {

using DoubleParams = std::array<double, kMaxParams + 1>;

struct DoubleFitOptions {
  double RelativeWssTolerance = 1e-10;  // an accepted step that lowers Wss by less ends the fit
  double ScaledGradientTolerance = 1e-8;  // max |g(j)| / sqrt(A(j, j) Wss) below this ends it
  int IterationLimit = 100;
};

struct DoubleFit {
  bool Ok = false;  // false: the start could not be evaluated (guard) or is not a linear model
  int ModelNo = 0;
  int ParamCount = 0;
  DoubleParams Params{};
  double Wss = 0;
  int Iterations = 0;
};

// Fits model_no (1-9) to the curve and ws.Weights of `data`, from `start` (P(1..n) of that
// model). The fit stays inside the model's domain (model_domain.h): a start outside it begins at
// its nearest edge, and trial points outside it, or that the exponent guard would refuse, are
// failed steps. The result is never worse than that start.
DoubleFit FitInDouble(const FitWorkspace& data, int model_no, const ParamArray& start,
                      const DoubleFitOptions& options = {});

// The same from a start in double precision.
DoubleFit FitInDouble(const FitWorkspace& data, int model_no, const DoubleParams& start,
                      const DoubleFitOptions& options = {});

// The parameters rounded to single precision.
ParamArray ToFloatParams(const DoubleParams& p);

}  // namespace felk
