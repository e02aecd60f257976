/*
 * Puts the fit's precision on row 19, the left panel's last.
 */
#include "screens/screen_fit_progress.h"

#include "screens/compute_screen.h"

namespace felk {

void ShowPrecision(Platform& p, float epsilon) { compute::ShowPrecisionAt(p, 19, epsilon); }

}  // namespace felk
