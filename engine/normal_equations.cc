#include "engine/normal_equations.h"

#include <array>
#include <cmath>
#include <cstring>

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
  // point in point order. The products of one point are formed together, four lanes at a time
  // over the Jacobian row J(k, 0..3) and J(k, 3..6) (lane arithmetic rounds as scalar
  // arithmetic does; the lanes of unused columns are never read).
  using Lanes = float __attribute__((vector_size(16)));
  std::array<Lanes, kMaxParams + 1> low{}, high{};
  ParamArray gradient{};
  for (int k = 1; k <= ws.PairCount; ++k) {
    const ParamArray& jk = ws.Jacobian[k];
    Lanes j_low, j_high;
    std::memcpy(&j_low, jk.data(), sizeof j_low);
    std::memcpy(&j_high, jk.data() + 3, sizeof j_high);
    const float w = ws.Weights[k];
    const float r = ws.Residuals[k];
    for (int l = 1; l <= n; ++l) {
      const float wj = w * jk[l];
      low[l] += wj * j_low;
      high[l] += wj * j_high;
      gradient[l] += wj * r;
    }
  }
  for (int l = 1; l <= n; ++l) {
    for (int i = 1; i <= n; ++i) a[i][l] = i <= 3 ? low[l][i] : high[l][i - 3];
    a[n + 1][l] = gradient[l];
  }
  return SolveStatus::Ok;
}

SolveStatus ScaleNormalMatrix(FitWorkspace& ws, float diagonal, float ss0) {
  const int n = ws.ParamCount;
  const NormalMatrixArray& a = ws.NormalMatrix;
  NormalMatrixArray& m = ws.SweepMatrix;
  const float root_ss0 = GradientScale(ss0);
  // sqrt(A(L, L)) of the positive diagonal elements, each taken once.
  ParamArray root{};
  for (int l = 1; l <= n; ++l)
    if (!(a[l][l] <= 0)) root[l] = std::sqrt(a[l][l]);
  for (int l = 1; l <= n; ++l) {
    m[l][l] = diagonal;
    if (a[l][l] <= 0) return SolveStatus::NonPositiveDiagonal;
    m[n + 1][l] = a[n + 1][l] / (root_ss0 * root[l]);
    for (int i = l + 1; i <= n; ++i) {
      if (a[i][i] <= 0) return SolveStatus::NonPositiveDiagonal;
      m[i][l] = a[i][l] / (root[i] * root[l]);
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
