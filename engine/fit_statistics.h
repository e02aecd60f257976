// Statistics of a finished fit: standard errors, ordering of the exponential terms, r, R^2,
// goodness of fit, AIC and the largest residuals.
#pragma once

#include "engine/fit_workspace.h"

namespace felk {

// Value of Aic when Wss is 0 (in place of ln 0).
inline constexpr float kAicOfPerfectFit = -1E+16f;

// Reorders the exponential terms (coefficient, rate) of models 2, 3, 5, 8, 9 so that the rate
// constants decrease, moving ws.StdErrors along when with_std_errors. Other models stay as they
// are; ka and tlag of models 8 and 9 stay in place.
void OrderExponentials(FitWorkspace& ws, bool with_std_errors);

// Runs after a fitter returned Finished, in this order: standard errors (after the Marquardt or
// Hartley fitter, from ws.NormalMatrix and ws.SweepMatrix; 0 after the Simplex fitter),
// ordering of exponentials, CompartmentCount, CorrelationR, RSquare, GoodnessOfFit, Aic,
// MaxAbsError, MaxRelErrorPct. A statistic that is undefined for the data (no degrees of
// freedom, constant observations or predictions, a relative residual at C = 0) is 0. Returns
// Unsuitable when a parameter, Wss or a statistic is not a finite number.
FitOutcome FitStatistics(FitWorkspace& ws);

}  // namespace felk
