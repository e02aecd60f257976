// The increment of the Marquardt and Hartley fitters: weighted normal equations from the
// Jacobian, scaled to unit diagonal, damped, solved in place by a Gauss-Jordan sweep that also
// leaves the inverse of the scaled matrix (for the standard errors), and back-scaled. Together
// they solve (A + lambda diag(A)) delta = g, with g the gradient row.
#pragma once

#include "engine/fit_workspace.h"
#include "engine/models.h"

namespace felk {

enum class SolveStatus { Ok, NonPositiveDiagonal, SingularMatrix, IntegrationFailed };

// ws.NormalMatrix from the Jacobian at ws.Params: A(I, L) = sum w J(., L) J(., I) for I, L in
// 1..n, A(n+1, L) = sum w J(., L) r. Fails only when a Michaelis-Menten integration fails.
// The Jacobian takes the exponentials `known` where they belong to ws.
SolveStatus BuildNormalMatrix(FitWorkspace& ws, const CurveExponentials* known = nullptr);

// ws.SweepMatrix = A scaled to unit diagonal, diagonal set to `diagonal` (1 + lambda or 1),
// gradient row divided by sqrt(ss0) sqrt(A(L, L)).
SolveStatus ScaleNormalMatrix(FitWorkspace& ws, float diagonal, float ss0);

// In-place sweep of m with n pivots over rows 1..n+1. Afterwards rows 1..n hold the inverse and
// row n+1 the solution. Returns false on a zero pivot.
bool GaussJordanSweep(NormalMatrixArray& m, int n);

// delta(L) = M(n+1, L) sqrt(ss0) / sqrt(A(L, L)).
SolveStatus BackScale(const FitWorkspace& ws, float ss0, ParamArray& delta);

// Scale, sweep and back-scale in one call.
SolveStatus SolveIncrement(FitWorkspace& ws, float diagonal, float ss0, ParamArray& delta);

// Hartley's bounds 0 and 100000: an increment that would take params(j) below 0 is cut so the
// new value is 0.00001; one that would pass 100000 so it is 100000 - 0.00001.
void ClampIncrement(const ParamArray& params, int n, ParamArray& delta);

// NormalMatrix at ws.Params and SweepMatrix of an undamped solve there, for the standard errors
// of a fit found elsewhere (the double-precision finishes). Where single precision cannot invert
// the matrix (a diagonal of the inverse that is not positive) a slight damping is taken, as the
// fitter's own last solve has. False when no solve gives usable errors.
bool RefreshMatrices(FitWorkspace& ws);

}  // namespace felk
