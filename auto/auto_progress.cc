/*
 * Writes the running display of a fit at fixed places in the left panel: the method's title, the
 * iteration line and the precision. The start precision and the fitters' own have separate rows,
 * so a relaxed value does not overwrite the first.
 */
#include "auto/auto_progress.h"

#include "auto/compute_screen.h"
#include "study_files/number_text.h"

namespace felk::autocomp {

using namespace compute;

void ShowPrecision(Platform& p, float epsilon) {
  p.PrintAt(19, 4, "Precision :" + FreeNumber(epsilon));
}

void ShowFitterPrecision(Platform& p, float epsilon) {
  p.PrintAt(18, 4, "Precision :" + FreeNumber(epsilon));
}

void ShowIterationLine(Platform& p, int iteration_count, float wss) {
  p.PrintAt(10, 10, FreeNumber(static_cast<float>(iteration_count)));
  p.PrintAt(10, 25, FreeNumber(wss));
}

void AutoProgress::OnTitle(FitterKind fitter) {
  if (fitter == FitterKind::Simplex) {
    p_.Color(kLightCyan, kBlue);
    // The trailing blanks cover the end of the longer Marquardt title when the simplex method
    // takes over.
    p_.PrintAt(12, 4, " ** Simplex method **        ");
  } else {
    p_.Color(kYellow, kBlue);
    p_.PrintAt(12, 4, " ** Marquardt method ** ");
  }
}

void AutoProgress::OnIteration(FitterKind fitter, int iteration_count, float wss) {
  p_.Color(fitter == FitterKind::Marquardt ? kLightMagenta : kLightRed, kBlue);
  ShowIterationLine(p_, iteration_count, wss);
  p_.Color(kYellow, kBlue);
}

void AutoProgress::OnPrecision(FitterKind /*fitter*/, PrecisionChange why, float epsilon) {
  // A raised precision is not shown; the row keeps the value before it.
  if (why != PrecisionChange::Raised) ShowFitterPrecision(p_, epsilon);
}

}  // namespace felk::autocomp
