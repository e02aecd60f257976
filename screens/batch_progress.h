// The batch program's view of a running fit: fitter titles at (12, 4) in bright white, the
// iteration line at (10, 10) and (10, 25) in light red, after which the colours return to light
// cyan on blue, and the precision at (19, 4) in the colours in force.
#pragma once

#include "screens/screen_fit_progress.h"

namespace felk::batch {

class BatchProgress : public ScreenFitProgress {
 public:
  using ScreenFitProgress::ScreenFitProgress;

  void OnTitle(FitterKind fitter) override;
  void OnIteration(FitterKind fitter, int iteration_count, float wss) override;
  void OnPrecision(FitterKind fitter, PrecisionChange why, float epsilon) override;
};

}  // namespace felk::batch
