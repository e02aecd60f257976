// The automatic program's view of a running fit: fitter titles at (12, 4), the iteration line
// at (10, 10) and (10, 25). The program shows the starting precision at (19, 4); the fitters
// show theirs (the Simplex fitter's on entry, the Marquardt fitter's relaxed one) at (18, 4),
// where the specified computation has them.
#pragma once

#include "engine/fit_progress.h"
#include "platform/platform.h"

namespace felk::autocomp {

class AutoProgress : public FitProgress {
 public:
  explicit AutoProgress(Platform& p) : p_(p) {}

  void OnTitle(FitterKind fitter) override;
  void OnIteration(FitterKind fitter, int iteration_count, float wss) override;
  void OnPrecision(FitterKind fitter, PrecisionChange why, float epsilon) override;

 private:
  Platform& p_;
};

// "Precision :" and the value at (19, 4).
void ShowPrecision(Platform& p, float epsilon);

}  // namespace felk::autocomp
