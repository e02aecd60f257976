#include "screens/batch_progress.h"

#include "screens/compute_screen.h"

namespace felk::batch {

using namespace compute;

void BatchProgress::OnTitle(FitterKind fitter) {
  p_.Color(kBrightWhite, kBlue);
  // Bright white stays in force: the Simplex fitter's precision follows in it.
  p_.PrintAt(12, 4, fitter == FitterKind::Simplex ? "  **  Simplex Method  **        "
                                                  : "  **  Marquardt Method  **  ");
}

void BatchProgress::OnIteration(FitterKind /*fitter*/, int iteration_count, float wss) {
  p_.Color(kLightRed, kBlue);
  ShowIterationLine(p_, iteration_count, wss);
  p_.Color(kLightCyan, kBlue);
}

void BatchProgress::OnPrecision(FitterKind /*fitter*/, PrecisionChange why, float epsilon) {
  if (why != PrecisionChange::Raised) ShowPrecision(p_, epsilon);
}

}  // namespace felk::batch
