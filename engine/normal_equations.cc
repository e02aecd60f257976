#include "engine/normal_equations.h"

#include <array>
#include <cmath>

#include "engine/models.h"

namespace felk {
namespace {

constexpr float kLowerBound = 0;
constexpr float kUpperBound = 100000;
constexpr float kBoundMargin = 1E-05f;

// sqrt(SS0) scales the gradient row and cancels again in the back-scaling. A start with Wss = 0
// has a zero gradient; scaling by 1 then gives the zero increment instead of 0 / 0.
float GradientScale(float ss0) { return ss0 > 0 ? std::sqrt(ss0) : 1.0f; }

}  // namespace

SolveStatus BuildNormalMatrix(FitWorkspace& ws, const CurveExponentials* known) {
  const int n = ws.ParamCount;
  NormalMatrixArray& a = ws.NormalMatrix;
  for (int i = 1; i <= n + 1; ++i)
    for (int l = 1; l <= n; ++l) a[i][l] = 0;
  if (!BuildJacobian(ws, known)) return SolveStatus::IntegrationFailed;
  // A(I, L) and the gradient A(n+1, L) each add w J(., L) J(., I) (or w J(., L) r) point by
  // point in point order; the sums are kept by column L, the residual standing in for
  // J(., n+1), so that one point's products are formed together.
  std::array<std::array<float, kMaxParams + 2>, kMaxParams + 1> sums{};
  for (int k = 1; k <= ws.PairCount; ++k) {
    std::array<float, kMaxParams + 2> row;
    for (int i = 1; i <= n; ++i) row[i] = ws.Jacobian[k][i];
    row[n + 1] = ws.Residuals[k];
    const float w = ws.Weights[k];
    for (int l = 1; l <= n; ++l) {
      const float wj = w * row[l];
      for (int i = 1; i <= n + 1; ++i) sums[l][i] += wj * row[i];
    }
  }
  for (int l = 1; l <= n; ++l)
    for (int i = 1; i <= n + 1; ++i) a[i][l] = sums[l][i];
  return SolveStatus::Ok;
}

SolveStatus ScaleNormalMatrix(FitWorkspace& ws, float diagonal, float ss0) {
  const int n = ws.ParamCount;
  const NormalMatrixArray& a = ws.NormalMatrix;
  NormalMatrixArray& m = ws.SweepMatrix;
  const float root_ss0 = GradientScale(ss0);
  for (int l = 1; l <= n; ++l) {
    m[l][l] = diagonal;
    if (a[l][l] <= 0) return SolveStatus::NonPositiveDiagonal;
    m[n + 1][l] = a[n + 1][l] / (root_ss0 * std::sqrt(a[l][l]));
    for (int i = l + 1; i <= n; ++i) {
      if (a[i][i] <= 0) return SolveStatus::NonPositiveDiagonal;
      m[i][l] = a[i][l] / (std::sqrt(a[i][i]) * std::sqrt(a[l][l]));
      m[l][i] = m[i][l];
    }
  }
  return SolveStatus::Ok;
}

bool GaussJordanSweep(NormalMatrixArray& m, int n) {
  for (int k = 1; k <= n; ++k) {
    if (m[k][k] == 0) return false;
    for (int i = 1; i <= n + 1; ++i)
      if (i != k) m[i][k] = m[i][k] / m[k][k];
    m[k][k] = 1 / m[k][k];
    for (int l = 1; l <= n; ++l) {
      if (l == k) continue;
      for (int i = 1; i <= n + 1; ++i)
        if (i != k) m[i][l] = m[i][l] - m[i][k] * m[k][l];
      m[k][l] = -m[k][l] * m[k][k];
    }
  }
  return true;
}

SolveStatus BackScale(const FitWorkspace& ws, float ss0, ParamArray& delta) {
  const int n = ws.ParamCount;
  const float root_ss0 = GradientScale(ss0);
  for (int l = 1; l <= n; ++l) {
    const float a_ll = ws.NormalMatrix[l][l];
    if (a_ll <= 0) return SolveStatus::NonPositiveDiagonal;
    delta[l] = ws.SweepMatrix[n + 1][l] * root_ss0 / std::sqrt(a_ll);
  }
  return SolveStatus::Ok;
}

SolveStatus SolveIncrement(FitWorkspace& ws, float diagonal, float ss0, ParamArray& delta) {
  if (const SolveStatus s = ScaleNormalMatrix(ws, diagonal, ss0); s != SolveStatus::Ok) return s;
  if (!GaussJordanSweep(ws.SweepMatrix, ws.ParamCount)) return SolveStatus::SingularMatrix;
  return BackScale(ws, ss0, delta);
}

void ClampIncrement(const ParamArray& params, int n, ParamArray& delta) {
  for (int j = 1; j <= n; ++j) {
    if (params[j] + delta[j] - kLowerBound < 0) {
      delta[j] = (kLowerBound - params[j]) + kBoundMargin;
    } else if (params[j] + delta[j] - kUpperBound > 0) {
      delta[j] = (kUpperBound - params[j]) - kBoundMargin;
    }
  }
}

bool RefreshMatrices(FitWorkspace& ws) {
  if (BuildNormalMatrix(ws) != SolveStatus::Ok) return false;
  for (float diagonal : {1.0f, 1.001f, 1.1f}) {
    ParamArray delta{};
    if (SolveIncrement(ws, diagonal, ws.Wss, delta) != SolveStatus::Ok) return false;
    bool usable = true;
    for (int j = 1; j <= ws.ParamCount; ++j) {
      const float m = ws.SweepMatrix[j][j];
      usable = usable && m > 0 && std::isfinite(m);
    }
    if (usable) return true;
  }
  return false;
}

}  // namespace felk
