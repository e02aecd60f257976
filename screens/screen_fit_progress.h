// A running fit on a computation program's text screen. The automatic and the batch program
// each place and colour the fitters' titles, iteration line and precision their own way; they
// share the screen they draw on and the place of the starting precision.
#pragma once

#include "engine/fit_progress.h"
#include "platform/platform.h"

namespace felk {

class ScreenFitProgress : public FitProgress {
 public:
  explicit ScreenFitProgress(Platform& p) : p_(p) {}

 protected:
  Platform& p_;
};

// "Precision :" and the value at (19, 4), where the automatic and batch programs show the
// starting precision.
void ShowPrecision(Platform& p, float epsilon);

}  // namespace felk
