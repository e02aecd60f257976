/*
 * Shows the title, iterations and precision of a running fit on the screen, with colours that
 * depend on the fitter for the first two.
 */
#include "screens/auto_progress.h"

#include "screens/compute_screen.h"

namespace felk::autocomp {

using namespace compute;

void AutoProgress::OnTitle(FitterKind fitter) {
  if (fitter == FitterKind::Simplex) {
    p_.Color(kLightCyan, kBlue);
    p_.PrintAt(12, 4, " ** Simplex method **        ");
  } else {
    p_.Color(kYellow, kBlue);
    p_.PrintAt(12, 4, " ** Marquardt method ** ");
  }
}

void AutoProgress::OnIteration(FitterKind fitter, int iteration_count, float wss) {
  p_.Color(fitter == FitterKind::Marquardt ? kLightMagenta : kLightRed, kBlue);
  ShowIterationLine(p_, iteration_count, wss);
  // Yellow on blue is left in force for what prints next.
  p_.Color(kYellow, kBlue);
}

void AutoProgress::OnPrecision(FitterKind /*fitter*/, PrecisionChange why, float epsilon) {
  // A raised precision leaves the screen as it was.
  if (why != PrecisionChange::Raised) ShowPrecisionAt(p_, 18, epsilon);
}

}  // namespace felk::autocomp
