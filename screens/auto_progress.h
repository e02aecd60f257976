// The automatic program's view of a running fit: fitter titles at (12, 4), the iteration line
// at (10, 10) and (10, 25). The program shows the starting precision at (19, 4); the fitters
// show theirs (the Simplex fitter's on entry, the Marquardt fitter's relaxed one) at (18, 4),
// where the specified computation has them.
#pragma once

#include "screens/screen_fit_progress.h"

namespace felk::autocomp {

class AutoProgress : public ScreenFitProgress {
 public:
  using ScreenFitProgress::ScreenFitProgress;

  void OnTitle(FitterKind fitter) override;
  void OnIteration(FitterKind fitter, int iteration_count, float wss) override;
  void OnPrecision(FitterKind fitter, PrecisionChange why, float epsilon) override;
};

}  // namespace felk::autocomp
