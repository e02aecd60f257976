// What a fitter reports while it runs. The engine draws nothing: each computation program
// implements this interface and puts the texts at its own rows and in its own colours.
#pragma once

#include "engine/fit_workspace.h"

namespace felk {

enum class PrecisionChange {
  Start,    // the Simplex fitter shows its precision on entry
  Relaxed,  // the Marquardt fitter relaxed epsilon tenfold after no convergence
  Raised,   // the automatic/batch Simplex raised epsilon at iteration 100 or 200 (not shown)
};

class FitProgress {
 public:
  virtual ~FitProgress() = default;

  // A fitter starts (or starts again after a switch to the model without lag): the program
  // writes that fitter's title.
  virtual void OnTitle(FitterKind /*fitter*/) {}

  // After each accepted iteration: the iteration line (count and Wss).
  virtual void OnIteration(FitterKind /*fitter*/, int /*iteration_count*/, float /*wss*/) {}

  // The precision epsilon now in force.
  virtual void OnPrecision(FitterKind /*fitter*/, PrecisionChange /*why*/, float /*epsilon*/) {}

  // The automatic program's switch of model 6 to 7 or 8 to 9 after a negative lag time;
  // ws.ModelNo and ws.ParamCount already hold the new model.
  virtual void OnModelSwitch(const FitWorkspace& /*ws*/) {}
};

}  // namespace felk
