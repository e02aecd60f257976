// The finish of a Michaelis-Menten fit (models 10-12) in the automatic and batch computations:
// a Levenberg-Marquardt fit in double precision over the package's own integrated curve (the
// Kutta-Merson scheme and its step control, carried out in double), on the logarithms of the
// parameters so that they stay positive. It starts from the fitter's result, the estimate and
// the fallback starts; the smallest Wss stands.
#pragma once

#include <array>

#include "engine/fit_workspace.h"

namespace felk {

struct MmDoubleFit {
  bool Ok = false;
  std::array<double, kMaxParams + 1> Params{};
  double Wss = 0;
};

// Fits ws's curve and ws.Weights from `start` (every parameter > 0); never worse than the
// start. The model, route, dose and InitialAmount are ws's.
MmDoubleFit FitMmInDouble(const FitWorkspace& ws, const ParamArray& start, int iteration_limit);

enum class MmFinishOutcome { Kept, Improved };

// ws holds models 10-12 after the fitters: `fitted` says whether they finished (their result
// in ws.Params with its evaluation); `estimate` are the values they started from. When a
// start reaches a smaller single-precision Wss (or the fitters failed and a start gives a fit)
// ws takes it: Params, the evaluation, NormalMatrix and SweepMatrix at those parameters, with
// LastFitter Marquardt.
MmFinishOutcome FinishMichaelisMentenFit(FitWorkspace& ws, const ParamArray& estimate, bool fitted);

}  // namespace felk
