/*
 * Shows a running fit at fixed places in the left panel: iteration count and sum of squares on row
 * 10, the fitter's title on row 12, the precision on row 19. The precision is printed in the
 * colour the preceding call left, so the order of calls decides its colour.
 */
#include "batch/batch_progress.h"

#include "auto/compute_screen.h"
#include "study_files/number_text.h"

namespace felk::batch {

using namespace compute;

void ShowPrecision(Platform& p, float epsilon) {
  p.PrintAt(19, 4, "Precision :" + FreeNumber(epsilon));
}

void ShowIterationLine(Platform& p, int iteration_count, float wss) {
  p.PrintAt(10, 10, FreeNumber(static_cast<float>(iteration_count)));
  p.PrintAt(10, 25, FreeNumber(wss));
}

// The Simplex title ends in extra blanks that cover the longer Marquardt title it may replace.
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
  // After a raise, row 19 keeps the value shown before.
  if (why != PrecisionChange::Raised) ShowPrecision(p_, epsilon);
}

}  // namespace felk::batch
