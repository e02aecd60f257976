#include "engine/normal_equations.h"

#include <array>
#include <cmath>
#include <cstring>

#include "engine/curve_lanes.h"
#include "engine/float_exp_lanes.h"
#include "engine/lanes_transpose.h"
#include "engine/models.h"

namespace felk {
namespace {

constexpr float kLowerBound = 0;
constexpr float kUpperBound = 100000;
constexpr float kBoundMargin = 1E-05f;

// sqrt(SS0) scales the gradient row and cancels again in the back-scaling. A start with Wss = 0
// has a zero gradient; scaling by 1 then gives the zero increment instead of 0 / 0.
float GradientScale(float ss0) { return ss0 > 0 ? std::sqrt(ss0) : 1.0f; }

// A(I, L) and the gradient A(n+1, L) each add w J(., L) J(., I) (or w J(., L) r) point by point
// in point order. The products of one point are formed together, four lanes at a time, over
// J(k, 0..3) and (J(k, 4..6), r); lane arithmetic rounds as scalar arithmetic does, and the
// lanes of unused columns are never read. A compile-time n keeps the sums in registers.
template <int N>
void AccumulateNormalMatrix(FitWorkspace& ws) {
  using Lanes = float __attribute__((vector_size(16)));
  std::array<Lanes, N> low{}, high{};
  for (int k = 1; k <= ws.PairCount; ++k) {
    const ParamArray& jk = ws.Jacobian[k];
    Lanes j_low;
    std::memcpy(&j_low, jk.data(), sizeof j_low);
    const Lanes j_high = {jk[4], jk[5], jk[6], ws.Residuals[k]};
    const float w = ws.Weights[k];
#pragma GCC unroll 6
    for (int l = 0; l < N; ++l) {
      const float wj = w * jk[l + 1];
      low[l] += wj * j_low;
      high[l] += wj * j_high;
    }
  }
  NormalMatrixArray& a = ws.NormalMatrix;
  for (int l = 0; l < N; ++l) {
    for (int i = 1; i <= N; ++i) a[i][l + 1] = i <= 3 ? low[l][i] : high[l][i - 4];
    a[N + 1][l + 1] = high[l][3];
  }
}

#if defined(FELK_FLOAT_EXP_LANES)

// The same sums with a point's products in one register of eight lanes, J(k, 0..6) and r.
template <int N>
FELK_LANES_TARGET void AccumulateNormalMatrixInLanes(FitWorkspace& ws) {
  __m256 sums[8];
  for (int l = 0; l < 8; ++l) sums[l] = _mm256_setzero_ps();
  for (int k = 1; k <= ws.PairCount; ++k) {
    const ParamArray& jk = ws.Jacobian[k];
    const __m256 row = _mm256_mask_broadcastss_ps(_mm256_maskz_loadu_ps(0x7f, jk.data()), 0x80,
                                                  _mm_set_ss(ws.Residuals[k]));
    const float w = ws.Weights[k];
#pragma GCC unroll 6
    for (int l = 0; l < N; ++l)
      sums[l] = _mm256_add_ps(sums[l], _mm256_mul_ps(_mm256_set1_ps(w * jk[l + 1]), row));
  }
  alignas(32) float a_by_column[8][8];
  for (int l = 0; l < N; ++l) _mm256_store_ps(a_by_column[l], sums[l]);
  NormalMatrixArray& a = ws.NormalMatrix;
  for (int l = 0; l < N; ++l) {
    for (int i = 1; i <= N; ++i) a[i][l + 1] = a_by_column[l][i];
    a[N + 1][l + 1] = a_by_column[l][7];
  }
}

#endif

bool InLanes() {
  static const bool lanes = curve_lanes::Available();
  return lanes;
}

template <int N>
void Accumulate(FitWorkspace& ws) {
#if defined(FELK_FLOAT_EXP_LANES)
  if (InLanes()) {
    AccumulateNormalMatrixInLanes<N>(ws);
    return;
  }
#endif
  AccumulateNormalMatrix<N>(ws);
}

}  // namespace

SolveStatus BuildNormalMatrix(FitWorkspace& ws, const CurveExponentials* known) {
  const int n = ws.ParamCount;
  NormalMatrixArray& a = ws.NormalMatrix;
  for (int i = 1; i <= n + 1; ++i)
    for (int l = 1; l <= n; ++l) a[i][l] = 0;
  // Models 1-9 sum the matrix from the Jacobian's registers as they fill it.
  bool summed = false;
  if (InLanes()) {
    formulas::WithLinearModel(ws.ModelNo, [&]<int M>() {
      if (n != FindModel(M)->ParamCount) return;
      curve_lanes::NormalEquations<M>(ws, known);
      summed = true;
    });
  }
  if (summed) return SolveStatus::Ok;
  if (!BuildJacobian(ws, known)) return SolveStatus::IntegrationFailed;
  switch (n) {
    case 1: Accumulate<1>(ws); break;
    case 2: Accumulate<2>(ws); break;
    case 3: Accumulate<3>(ws); break;
    case 4: Accumulate<4>(ws); break;
    case 5: Accumulate<5>(ws); break;
    case 6: Accumulate<6>(ws); break;
    default: break;  // no model has more parameters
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

namespace {

// The sweep with N pivots on a copy, with every loop unrolled so that the elements can stay in
// registers; each element takes the same operations in the same order as in the loops of
// GaussJordanSweep.
template <int N>
bool SweepOf(NormalMatrixArray& matrix) {
  std::array<std::array<float, N + 1>, N + 2> m;
#pragma GCC unroll 8
  for (int i = 1; i <= N + 1; ++i)
#pragma GCC unroll 8
    for (int l = 1; l <= N; ++l) m[i][l] = matrix[i][l];
  bool swept = true;
#pragma GCC unroll 8
  for (int k = 1; k <= N; ++k) {
    if (m[k][k] == 0) {
      swept = false;
      break;
    }
#pragma GCC unroll 8
    for (int i = 1; i <= N + 1; ++i)
      if (i != k) m[i][k] = m[i][k] / m[k][k];
    m[k][k] = 1 / m[k][k];
#pragma GCC unroll 8
    for (int l = 1; l <= N; ++l) {
      if (l == k) continue;
#pragma GCC unroll 8
      for (int i = 1; i <= N + 1; ++i)
        if (i != k) m[i][l] = m[i][l] - m[i][k] * m[k][l];
      m[k][l] = -m[k][l] * m[k][k];
    }
  }
#pragma GCC unroll 8
  for (int i = 1; i <= N + 1; ++i)
#pragma GCC unroll 8
    for (int l = 1; l <= N; ++l) matrix[i][l] = m[i][l];
  return swept;
}

#if defined(FELK_FLOAT_EXP_LANES)

// The matrix by columns: lane i of columns[l] is m(i, l).
FELK_LANES_TARGET [[gnu::always_inline]] inline void LoadColumns(const NormalMatrixArray& m,
                                                                 __m256* columns) {
  __m256 rows[8];
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) rows[i] = _mm256_maskz_loadu_ps(0x7f, m[i].data());
  lanes::Transpose8(rows, columns);
}

// Elements (1..N+1, 1..N) back from the columns; the others stay as they are.
template <int N>
FELK_LANES_TARGET [[gnu::always_inline]] inline void StoreColumns(const __m256* columns,
                                                                  NormalMatrixArray& m) {
  __m256 rows[8];
  lanes::Transpose8(columns, rows);
  constexpr __mmask8 kColumns = ((1u << (N + 1)) - 1) & ~1u;
#pragma GCC unroll 8
  for (int i = 1; i <= N + 1; ++i) _mm256_mask_storeu_ps(m[i].data(), kColumns, rows[i]);
}

// Lane k of v in every lane.
FELK_LANES_TARGET [[gnu::always_inline]] inline __m256 LaneEverywhere(__m256 v, int k) {
  return _mm256_permutexvar_ps(_mm256_set1_epi32(k), v);
}

// SweepOf<N>() on the columns: pivot k divides column k (lanes i != k) and the other columns
// take m(i, l) - m(i, k) m(k, l) in lanes i != k and -m(k, l) m(k, k) in lane k, each element
// with the operations of the loops, in their order.
template <int N>
FELK_LANES_TARGET [[gnu::always_inline]] inline bool SweepColumns(__m256* c) {
#pragma GCC unroll 8
  for (int k = 1; k <= N; ++k) {
    const __m256 pivot = LaneEverywhere(c[k], k);
    if (_mm256_cvtss_f32(pivot) == 0) return false;
    const __mmask8 at_k = static_cast<__mmask8>(1u << k);
    const __mmask8 not_k = static_cast<__mmask8>(~at_k);
    const __m256 reciprocal = _mm256_div_ps(_mm256_set1_ps(1), pivot);
    c[k] = _mm256_mask_mov_ps(_mm256_mask_div_ps(c[k], not_k, c[k], pivot), at_k, reciprocal);
#pragma GCC unroll 8
    for (int l = 1; l <= N; ++l) {
      if (l == k) continue;
      const __m256 m_kl = LaneEverywhere(c[l], k);
      const __m256 rest = _mm256_sub_ps(c[l], _mm256_mul_ps(c[k], m_kl));
      const __m256 own = _mm256_mul_ps(_mm256_xor_ps(m_kl, _mm256_set1_ps(-0.0f)), reciprocal);
      c[l] = _mm256_mask_mov_ps(rest, at_k, own);
    }
  }
  return true;
}

template <int N>
FELK_LANES_TARGET bool SweepInLanes(NormalMatrixArray& m) {
  __m256 columns[8];
  LoadColumns(m, columns);
  const bool swept = SweepColumns<N>(columns);
  StoreColumns<N>(columns, m);
  return swept;
}

// Scaling, sweep and back-scaling of SolveIncrement() in registers, for a matrix whose
// diagonal elements are all positive (or NaN): the cases where ScaleNormalMatrix() and
// BackScale() go through to the end. Each element takes the operations of those loops.
template <int N>
FELK_LANES_TARGET SolveStatus SolveInLanes(FitWorkspace& ws, float diagonal, float root_ss0,
                                           ParamArray& delta) {
  const NormalMatrixArray& a = ws.NormalMatrix;
  __m256 rows[8], columns[8];
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) rows[i] = _mm256_maskz_loadu_ps(0x7f, a[i].data());
  lanes::Transpose8(rows, columns);
  // Lane i: sqrt(A(i, i)) for i = 1..N, and sqrt(SS0) in lane N + 1.
  __m256 diagonals = _mm256_setzero_ps();
#pragma GCC unroll 8
  for (int l = 1; l <= N; ++l)
    diagonals = _mm256_mask_mov_ps(diagonals, static_cast<__mmask8>(1u << l), columns[l]);
  const __m256 roots = _mm256_mask_mov_ps(
      _mm256_sqrt_ps(diagonals), static_cast<__mmask8>(1u << (N + 1)), _mm256_set1_ps(root_ss0));
  __m256 m[8];
#pragma GCC unroll 8
  for (int l = 0; l < 8; ++l) m[l] = _mm256_setzero_ps();
#pragma GCC unroll 8
  for (int l = 1; l <= N; ++l) {
    // Below the diagonal (and in the gradient row) A(i, l); above it the mirror A(l, i).
    const __mmask8 below = static_cast<__mmask8>(0xffu << (l + 1));
    const __m256 numerator = _mm256_mask_mov_ps(rows[l], below, columns[l]);
    const __m256 scaled = _mm256_div_ps(numerator, _mm256_mul_ps(roots, LaneEverywhere(roots, l)));
    m[l] = _mm256_mask_mov_ps(scaled, static_cast<__mmask8>(1u << l), _mm256_set1_ps(diagonal));
  }
  const bool swept = SweepColumns<N>(m);
  __m256 swept_rows[8];
  lanes::Transpose8(m, swept_rows);
  constexpr __mmask8 kColumns = ((1u << (N + 1)) - 1) & ~1u;
#pragma GCC unroll 8
  for (int i = 1; i <= N + 1; ++i)
    _mm256_mask_storeu_ps(ws.SweepMatrix[i].data(), kColumns, swept_rows[i]);
  if (!swept) return SolveStatus::SingularMatrix;
  const __m256 increments =
      _mm256_div_ps(_mm256_mul_ps(swept_rows[N + 1], _mm256_set1_ps(root_ss0)), roots);
  _mm256_mask_storeu_ps(delta.data(), kColumns, increments);
  return SolveStatus::Ok;
}

#endif

// The sweep is a chain of divisions whatever its form; the lanes win over the scalar elements
// only for the largest matrices, where the elements of a pivot outnumber the chain.
template <int N>
bool Sweep(NormalMatrixArray& m) {
#if defined(FELK_FLOAT_EXP_LANES)
  if (N >= 6 && InLanes()) return SweepInLanes<N>(m);
#endif
  return SweepOf<N>(m);
}

}  // namespace

bool GaussJordanSweep(NormalMatrixArray& m, int n) {
  switch (n) {
    case 2: return Sweep<2>(m);
    case 3: return Sweep<3>(m);
    case 4: return Sweep<4>(m);
    case 5: return Sweep<5>(m);
    case 6: return Sweep<6>(m);
    default:
      break;
  }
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
    // ss0 must be the value used for scaling, or the two roots do not cancel.
    delta[l] = ws.SweepMatrix[n + 1][l] * root_ss0 / std::sqrt(a_ll);
  }
  return SolveStatus::Ok;
}

SolveStatus SolveIncrement(FitWorkspace& ws, float diagonal, float ss0, ParamArray& delta) {
#if defined(FELK_FLOAT_EXP_LANES)
  const int n = ws.ParamCount;
  bool positive = n >= 2 && n <= kMaxParams && InLanes();
  for (int l = 1; l <= n && positive; ++l) positive = !(ws.NormalMatrix[l][l] <= 0);
  if (positive) {
    const float root_ss0 = GradientScale(ss0);
    switch (n) {
      case 2: return SolveInLanes<2>(ws, diagonal, root_ss0, delta);
      case 3: return SolveInLanes<3>(ws, diagonal, root_ss0, delta);
      case 4: return SolveInLanes<4>(ws, diagonal, root_ss0, delta);
      case 5: return SolveInLanes<5>(ws, diagonal, root_ss0, delta);
      case 6: return SolveInLanes<6>(ws, diagonal, root_ss0, delta);
      default: break;
    }
  }
#endif
  if (const SolveStatus s = ScaleNormalMatrix(ws, diagonal, ss0); s != SolveStatus::Ok) return s;
  if (!GaussJordanSweep(ws.SweepMatrix, ws.ParamCount)) return SolveStatus::SingularMatrix;
  return BackScale(ws, ss0, delta);
}

void ClampIncrement(const ParamArray& params, int n, ParamArray& delta) {
  for (int j = 1; j <= n; ++j) {
    // Each parameter is cut on its own, so the direction of the step can change. A sum exactly on
    // a bound passes unchanged.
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
