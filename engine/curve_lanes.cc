/*
 * Evaluates the concentration curve of models 1-9 at eight sampling times per step, along with its
 * Wss, Jacobian and normal matrix. Times are loaded in blocks under a mask of live lanes, turned
 * into exponents, exponentials and then the curve, from which come either residuals or gradient
 * rows. Evaluate() can leave its exponentials in a CurveExponentials, and JacobianOf() takes them
 * up as long as they still belong to the workspace. Operations follow the scalar formulas in
 * order, so that rounding agrees. Without FELK_FLOAT_EXP_LANES only stubs are built, so callers
 * need Available() to be true before they use a result.
 */
#include "engine/curve_lanes.h"

#include "engine/float_exp.h"
#include "engine/float_exp_lanes.h"
#include "engine/lanes_transpose.h"
#include "engine/model_formulas.h"

namespace felk::curve_lanes {

#if defined(FELK_FLOAT_EXP_LANES)

namespace {

using formulas::ExponentialCount;

constexpr int kLanes = 8;

// Lane arithmetic, each operation rounded once as its scalar form is (the file is compiled
// without contraction of multiply-adds).
FELK_LANES_TARGET [[gnu::always_inline]] inline __m256 Mul(__m256 a, __m256 b) {
  return _mm256_mul_ps(a, b);
}
FELK_LANES_TARGET [[gnu::always_inline]] inline __m256 Add(__m256 a, __m256 b) {
  return _mm256_add_ps(a, b);
}
FELK_LANES_TARGET [[gnu::always_inline]] inline __m256 Sub(__m256 a, __m256 b) {
  return _mm256_sub_ps(a, b);
}
FELK_LANES_TARGET [[gnu::always_inline]] inline __m256 All(float x) { return _mm256_set1_ps(x); }
FELK_LANES_TARGET [[gnu::always_inline]] inline __m256 Neg(__m256 a) {
  // Flipping the sign bit turns 0 into -0, as a scalar minus does; 0 - a would give +0 there.
  return _mm256_xor_ps(a, _mm256_set1_ps(-0.0f));
}
// Where the mask holds `when`, elsewhere `otherwise`.
FELK_LANES_TARGET [[gnu::always_inline]] inline __m256 Pick(__mmask8 mask, __m256 when,
                                                            __m256 otherwise) {
  // The intrinsic takes its last operand where a mask bit is set, hence the swapped order.
  return _mm256_mask_blend_ps(mask, otherwise, when);
}

// One bit for each point left, from lane 0 up: 3 points give 0b111. Eight or more are handled
// apart, because a shift by 32 or more would be undefined.
FELK_LANES_TARGET [[gnu::always_inline]] inline __mmask8 LiveLanes(int left) {
  return left >= kLanes ? static_cast<__mmask8>(0xff) : static_cast<__mmask8>((1u << left) - 1);
}

// The points i..i+7 before the end of the infusion (t < T, as InfusionArguments() decides).
FELK_LANES_TARGET [[gnu::always_inline]] inline __mmask8 BeforeInfusionEnd(__m256 t,
                                                                           __m256 infusion) {
  // A point at exactly t = T counts as after the end. The comparison is ordered, so a NaN does
  // too.
  return _mm256_cmp_ps_mask(t, infusion, _CMP_LT_OQ);
}

// formulas::ExponentArguments<M>() of eight times.
template <int M>
FELK_LANES_TARGET [[gnu::always_inline]] inline void Arguments(const ParamArray& p, __m256 t,
                                                               __m256 infusion, __m256* x) {
  if constexpr (M >= 1 && M <= 3) {
#pragma GCC unroll 8
    for (int k = 0; k < M; ++k) x[k] = Mul(All(-p[2 * k + 2]), t);
  } else if constexpr (M == 4 || M == 5) {
    // Each term owns two slots. Before the end of the infusion the first holds -k t and the second
    // is set to 0, as its exponential is blended out later. After the end they hold -k (t - T) and
    // -k t.
    const __mmask8 before = BeforeInfusionEnd(t, infusion);
#pragma GCC unroll 8
    for (int term = 0; term < M - 3; ++term) {
      const __m256 rate = All(-p[2 * term + 2]);
      const __m256 since_start = Mul(rate, t);
      x[2 * term] = Pick(before, since_start, Mul(rate, Sub(t, infusion)));
      x[2 * term + 1] = _mm256_maskz_mov_ps(static_cast<__mmask8>(~before), since_start);
    }
  } else if constexpr (M == 6 || M == 7) {
    // Before the lag time tau is negative and the exponents turn positive. With p = {0, 10, 0.2,
    // 2, 0.5} and t = 0.25, tau is -0.25, the exponents are 0.05 and 0.5, and the curve is 10
    // (1.051 - 1.649) = -5.98, which the callers clip or treat as flat.
    const __m256 tau = M == 6 ? Sub(t, All(p[4])) : t;
    x[0] = Mul(All(-p[2]), tau);
    x[1] = Mul(All(-p[3]), tau);
  } else if constexpr (M == 8 || M == 9) {
    const __m256 tau = M == 8 ? Sub(t, All(p[6])) : t;
    x[0] = Mul(All(-p[2]), tau);
    x[1] = Mul(All(-p[4]), tau);
    x[2] = Mul(All(-p[5]), tau);
  }
}

// formulas::ValueOf<M>(): the unclipped curve from its exponentials.
template <int M>
FELK_LANES_TARGET [[gnu::always_inline]] inline __m256 Value(const ParamArray& p, __m256 t,
                                                             __m256 infusion, const __m256* e) {
  if constexpr (M == 1) {
    return Mul(All(p[1]), e[0]);
  } else if constexpr (M == 2) {
    return Add(Mul(All(p[1]), e[0]), Mul(All(p[3]), e[1]));
  } else if constexpr (M == 3) {
    return Add(Add(Mul(All(p[1]), e[0]), Mul(All(p[3]), e[1])), Mul(All(p[5]), e[2]));
  } else if constexpr (M == 4 || M == 5) {
    const __mmask8 before = BeforeInfusionEnd(t, infusion);
    __m256 c{};
#pragma GCC unroll 8
    for (int term = 0; term < M - 3; ++term) {
      const __m256 amplitude = All(p[2 * term + 1]);
      const __m256* et = e + 2 * term;
      // The curve rises as A (1 - exp(-k t)) and then falls as A (exp(-k (t - T)) - exp(-k t)). At
      // t = T both give the same value, so the switch leaves no step.
      const __m256 v = Mul(amplitude, Pick(before, Sub(All(1), et[0]), Sub(et[0], et[1])));
      c = term == 0 ? v : Add(c, v);
    }
    return c;
  } else if constexpr (M == 6 || M == 7) {
    return Mul(All(p[1]), Sub(e[0], e[1]));
  } else {
    static_assert(M == 8 || M == 9);
    // The third coefficient is minus the sum of the other two, which makes the curve 0 at tau = 0.
    // The sum is rounded once as a scalar before it is spread over the lanes.
    return Sub(Add(Mul(All(p[1]), e[0]), Mul(All(p[3]), e[1])), Mul(All(p[1] + p[3]), e[2]));
  }
}

// formulas::GradientOf<M>(): d[1..n] from the exponentials.
template <int M>
FELK_LANES_TARGET [[gnu::always_inline]] inline void Gradient(const ParamArray& p, __m256 t,
                                                              __m256 infusion, const __m256* e,
                                                              __m256* d) {
  if constexpr (M >= 1 && M <= 3) {
#pragma GCC unroll 8
    for (int k = 0; k < M; ++k) {
      d[2 * k + 1] = e[k];
      d[2 * k + 2] = Mul(Mul(Neg(t), All(p[2 * k + 1])), e[k]);
    }
  } else if constexpr (M == 4 || M == 5) {
    const __mmask8 before = BeforeInfusionEnd(t, infusion);
#pragma GCC unroll 8
    for (int term = 0; term < M - 3; ++term) {
      const __m256 amplitude = All(p[2 * term + 1]);
      const __m256* et = e + 2 * term;
      d[2 * term + 1] = Pick(before, Sub(All(1), et[0]), Sub(et[0], et[1]));
      // Derivative by the rate. After the end, exp(-k (t - T)) contributes (T - t) times itself
      // and -exp(-k t) contributes t exp(-k t).
      d[2 * term + 2] = Pick(before, Mul(Mul(amplitude, t), et[0]),
                             Mul(amplitude, Add(Mul(Sub(infusion, t), et[0]), Mul(t, et[1]))));
    }
  } else if constexpr (M == 6 || M == 7) {
    const __m256 tau = M == 6 ? Sub(t, All(p[4])) : t;
    const __m256 p1 = All(p[1]);
    d[1] = Sub(e[0], e[1]);
    d[2] = Mul(Mul(Neg(tau), p1), e[0]);
    d[3] = Mul(Mul(tau, p1), e[1]);
    // The lag time enters through tau = t - p[4], so the derivative by it is the negative of the
    // slope in time.
    if constexpr (M == 6) d[4] = Mul(p1, Sub(Mul(All(p[2]), e[0]), Mul(All(p[3]), e[1])));
  } else {
    static_assert(M == 8 || M == 9);
    const __m256 tau = M == 8 ? Sub(t, All(p[6])) : t;
    // p[1] and p[3] also stand in the coefficient of the third exponential, so e[2] is subtracted
    // in both of their derivatives.
    d[1] = Sub(e[0], e[2]);
    d[2] = Mul(Mul(Neg(tau), All(p[1])), e[0]);
    d[3] = Sub(e[1], e[2]);
    d[4] = Mul(Mul(Neg(tau), All(p[3])), e[1]);
    d[5] = Mul(Mul(All(p[1] + p[3]), tau), e[2]);
    if constexpr (M == 8) {
      d[6] = Sub(Add(Mul(All(p[1] * p[2]), e[0]), Mul(All(p[3] * p[4]), e[1])),
                 Mul(All((p[1] + p[3]) * p[5]), e[2]));
    }
  }
}

// sum + lane 0 + lane 1 + ... of the first `count` lanes (all eight when count > 8), one
// addition after the other. The lanes are taken out of the register, not through memory: the
// chain of additions is the end of an evaluation's critical path.
FELK_LANES_TARGET [[gnu::always_inline]] inline float AddInOrder(float sum, __m256 terms,
                                                                 int count) {
  const __m128 low = _mm256_castps256_ps128(terms);
  const __m128 high = _mm256_extractf128_ps(terms, 1);
  // Lanes 0 to 3 of each half, each moved to the lowest position, where _mm_cvtss_f32 can read it.
  const __m128 lanes[kLanes] = {
      low,  _mm_movehdup_ps(low),  _mm_unpackhi_ps(low, low),   _mm_shuffle_ps(low, low, 0xff),
      high, _mm_movehdup_ps(high), _mm_unpackhi_ps(high, high), _mm_shuffle_ps(high, high, 0xff)};
#pragma GCC unroll 8
  for (int lane = 0; lane < kLanes; ++lane) {
    // Keeps the unused lanes of the last block out of the sum.
    if (lane >= count) break;
    sum = sum + _mm_cvtss_f32(lanes[lane]);
  }
  return sum;
}

// The exponentials of points i..i+7 (`live` of them) with parameters p.
template <int M>
FELK_LANES_TARGET [[gnu::always_inline]] inline void ExponentialsAt(
    const ParamArray& p, __m256 t, __m256 infusion, __mmask8 live,
    const float_exp::lanes::Table& table, __m256* e) {
  // The exponents are written into e and replaced there by their exponentials.
  Arguments<M>(p, t, infusion, e);
  constexpr int kTerms = ExponentialCount(M);
  // Live bits fill from lane 0, so a mask above 0xf means five points or more, and each
  // exponential then needs a whole register.
  if (live > 0xf) {
    for (int k = 0; k < kTerms; ++k) e[k] = float_exp::lanes::Exp8(e[k], live, table);
    return;
  }
  // Four points or fewer: two exponentials share a register, one in each half.
  const __mmask8 both_halves = static_cast<__mmask8>(live | live << 4);
  // With three exponentials the first two share a call and the third goes alone below. For three
  // points the mask 0b111 becomes 0x77. Afterwards the upper halves of e[k] and e[k + 1] hold
  // nothing of use, which does no harm because those lanes are not live.
  for (int k = 0; k + 1 < kTerms; k += 2) {
    const __m256 pair = _mm256_insertf128_ps(e[k], _mm256_castps256_ps128(e[k + 1]), 1);
    const __m256 values = float_exp::lanes::Exp8(pair, both_halves, table);
    e[k] = values;
    e[k + 1] = _mm256_castps128_ps256(_mm256_extractf128_ps(values, 1));
  }
  if constexpr (kTerms % 2 == 1) e[kTerms - 1] = float_exp::lanes::Exp8(e[kTerms - 1], live, table);
}

// The Wss of p, adding the weighted squared residuals in point order from 0 as the point-by-
// point loop does. With kStore, PredictedConc and Residuals of ws are written and `keep` (when
// not null) takes the exponentials and the unclipped curve.
template <int M, bool kStore>
FELK_LANES_TARGET float Evaluate(const FitWorkspace& ws, const ParamArray& p, float* predicted,
                                 float* residuals, CurveExponentials* keep) {
  const float_exp::lanes::Table table = float_exp::lanes::LoadTable();
  const __m256 infusion = All(ws.InfusionTime);
  const __m256 zero = _mm256_setzero_ps();
  const int n = ws.PairCount;
  float wss = 0;
  for (int i = 1; i <= n; i += kLanes) {
    // With n = 10 the first block has all eight lanes and the second, at i = 9, has mask 0b11.
    // Masked loads and stores do not touch memory outside the live lanes, so the arrays need no
    // padding up to a multiple of eight.
    const __mmask8 live = LiveLanes(n - i + 1);
    const __m256 t = _mm256_maskz_loadu_ps(live, &ws.Times[i]);
    __m256 e[formulas::kMostExponentials];
    ExponentialsAt<M>(p, t, infusion, live, table, e);
    const __m256 c = Value<M>(p, t, infusion, e);
    // As ModelConcentration() clips the curve.
    const __m256 clipped = _mm256_mask_mov_ps(c, _mm256_cmp_ps_mask(c, zero, _CMP_LT_OQ), zero);
    const __m256 residual = Sub(_mm256_maskz_loadu_ps(live, &ws.Concentrations[i]), clipped);
    const __m256 term = Mul(Mul(residual, residual), _mm256_maskz_loadu_ps(live, &ws.Weights[i]));
    if constexpr (kStore) {
      _mm256_mask_storeu_ps(predicted + i, live, clipped);
      _mm256_mask_storeu_ps(residuals + i, live, residual);
      if (keep != nullptr) {
        // The curve is kept before clipping because JacobianOf() needs its sign to tell which
        // points were clipped.
        _mm256_mask_storeu_ps(&keep->Unclipped[i], live, c);
        for (int k = 0; k < ExponentialCount(M); ++k)
          _mm256_mask_storeu_ps(&keep->Values[CurveExponentials::At(k, i)], live, e[k]);
      }
    }
    wss = AddInOrder(wss, term, n - i + 1);
  }
  return wss;
}

// Jacobian rows written from the gradient lanes: a clipped point's whole row is 0, as
// ParamArray::fill gives it; elsewhere columns 1..n, the others left as they are. With kSums
// the normal matrix is summed from the same registers, as normal_equations.cc sums it: for each
// point in turn A(i, l) += (w J(., l)) J(., i), and the gradient row takes r in place of J(., i).
template <int M, bool kSums>
FELK_LANES_TARGET void JacobianOf(FitWorkspace& ws, const CurveExponentials* known) {
  constexpr int kParams = FindModel(M)->ParamCount;
  constexpr __mmask8 kWholeRow = (1u << (kMaxParams + 1)) - 1;
  // Bit j stands for column j and column 0 is left out: four parameters give 0b11110.
  constexpr __mmask8 kParamColumns = ((1u << (kParams + 1)) - 1) & ~1u;
  // Exponentials of another state of ws are ignored and worked out afresh, so passing them costs
  // time but not correctness.
  const bool reuse = known != nullptr && known->BelongTo(ws);
  const float_exp::lanes::Table table = float_exp::lanes::LoadTable();
  const ParamArray& p = ws.Params;
  const __m256 infusion = All(ws.InfusionTime);
  const __m256 zero = _mm256_setzero_ps();
  const int n = ws.PairCount;
  __m256 sums[kParams];
#pragma GCC unroll 8
  for (int l = 0; l < kParams; ++l) sums[l] = zero;
  for (int i = 1; i <= n; i += kLanes) {
    const __mmask8 live = LiveLanes(n - i + 1);
    const __m256 t = _mm256_maskz_loadu_ps(live, &ws.Times[i]);
    __m256 e[formulas::kMostExponentials];
    __m256 c;
    if (reuse) {
      for (int k = 0; k < ExponentialCount(M); ++k)
        e[k] = _mm256_maskz_loadu_ps(live, &known->Values[CurveExponentials::At(k, i)]);
      c = _mm256_maskz_loadu_ps(live, &known->Unclipped[i]);
    } else {
      ExponentialsAt<M>(p, t, infusion, live, table, e);
      c = Value<M>(p, t, infusion, e);
    }
    // The same test as in Evaluate(). Where the curve is held at 0 it does not respond to the
    // parameters, so its derivatives are 0.
    const __mmask8 clipped = _mm256_cmp_ps_mask(c, zero, _CMP_LT_OQ);
    __m256 d[8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) d[j] = zero;
    Gradient<M>(p, t, infusion, e, d);
#pragma GCC unroll 8
    for (int j = 1; j <= kParams; ++j)
      d[j] = _mm256_maskz_mov_ps(static_cast<__mmask8>(~clipped), d[j]);
    // Gradient() fills at most d[6], which leaves slot 7 free to carry the residual through the
    // transposition.
    if constexpr (kSums) d[7] = _mm256_maskz_loadu_ps(live, &ws.Residuals[i]);
    __m256 rows[8];
    // Turns registers of one parameter for eight points into registers of one point, with column j
    // in slot j.
    lanes::Transpose8(d, rows);
    const int count = n - i + 1 < kLanes ? n - i + 1 : kLanes;
#pragma GCC unroll 8
    for (int lane = 0; lane < kLanes; ++lane) {
      if (lane >= count) break;
      const bool flat = (clipped >> lane & 1) != 0;
      _mm256_mask_storeu_ps(ws.Jacobian[i + lane].data(), flat ? kWholeRow : kParamColumns,
                            rows[lane]);
    }
    // For w = 0.5, J = (2, 3) and r = 0.1, the weighted first derivative is 1, so sums[0] gains 2
    // in slot 1, 3 in slot 2 and 0.1 in slot 7. Points are added one at a time because float sums
    // depend on their order. A clipped point has weighted derivatives of 0 and so adds nothing to
    // the gradient either.
    if constexpr (kSums) {
      alignas(32) float weighted[kParams][kLanes];
      const __m256 w = _mm256_maskz_loadu_ps(live, &ws.Weights[i]);
#pragma GCC unroll 8
      for (int l = 0; l < kParams; ++l) _mm256_store_ps(weighted[l], Mul(w, d[l + 1]));
#pragma GCC unroll 8
      for (int lane = 0; lane < kLanes; ++lane) {
        if (lane >= count) break;
#pragma GCC unroll 8
        for (int l = 0; l < kParams; ++l)
          sums[l] = Add(sums[l], Mul(_mm256_broadcast_ss(&weighted[l][lane]), rows[lane]));
      }
    }
  }
  if constexpr (kSums) {
    alignas(32) float by_column[kParams][kLanes];
#pragma GCC unroll 8
    for (int l = 0; l < kParams; ++l) _mm256_store_ps(by_column[l], sums[l]);
    NormalMatrixArray& a = ws.NormalMatrix;
    for (int l = 0; l < kParams; ++l) {
      // Slot r of sums[l] is element (r, l + 1). Both triangles are written, and the gradient goes
      // into the row below the matrix.
      for (int r = 1; r <= kParams; ++r) a[r][l + 1] = by_column[l][r];
      a[kParams + 1][l + 1] = by_column[l][7];
    }
  }
}

}  // namespace

// The kernels rest on the inline exponentials of float_exp, so its answer decides for them too.
bool Available() { return float_exp::InlineSteps(); }

// Sets Wss, PredictedConc and Residuals at ws.Params. The exponentials are marked only after they
// are written, which is what lets a later Jacobian() or NormalEquations() reuse them.
template <int M>
void Predict(FitWorkspace& ws, CurveExponentials* keep) {
  ws.Wss = Evaluate<M, true>(ws, ws.Params, ws.PredictedConc.data(), ws.Residuals.data(), keep);
  if (keep != nullptr) keep->MarkAsOf(ws);
}

// As Predict(), but an exponent that would overflow sets OverflowFlag and nothing is evaluated. A
// flag already set on entry has the same effect, so it must be cleared before a new attempt. Only
// the first and last times are tested, which relies on the times being in ascending order and on
// at least one point.
template <int M>
FELK_LANES_TARGET bool GuardedPredict(FitWorkspace& ws, CurveExponentials* keep) {
  if (ExponentOverflowsOf<M>(ws.Times[1], ws.Times[ws.PairCount], ws.Params))
    ws.OverflowFlag = true;
  if (ws.OverflowFlag) return false;
  ws.Wss = Evaluate<M, true>(ws, ws.Params, ws.PredictedConc.data(), ws.Residuals.data(), keep);
  if (keep != nullptr) keep->MarkAsOf(ws);
  return true;
}

// Leaves ws untouched, so trial parameters can be tried without losing the current predictions and
// residuals.
template <int M>
float Wss(const FitWorkspace& ws, const ParamArray& p) {
  return Evaluate<M, false>(ws, p, nullptr, nullptr, nullptr);
}

// known may be null; the exponentials are then computed here.
template <int M>
void Jacobian(FitWorkspace& ws, const CurveExponentials* known) {
  JacobianOf<M, false>(ws, known);
}

// Writes the Jacobian as well as the normal matrix. It reads ws.Residuals as they stand, so an
// evaluation at the same ws.Params has to come first.
template <int M>
void NormalEquations(FitWorkspace& ws, const CurveExponentials* known) {
  JacobianOf<M, true>(ws, known);
}

#else

bool Available() { return false; }

// These stubs only satisfy the linker. They leave ws as it was, and the 0 from Wss() is not a
// fit's result.
template <int M>
void Predict(FitWorkspace&, CurveExponentials*) {}

// Returns false without setting OverflowFlag, so here false does not mean an overflow.
template <int M>
bool GuardedPredict(FitWorkspace&, CurveExponentials*) {
  return false;
}

template <int M>
float Wss(const FitWorkspace&, const ParamArray&) {
  return 0;
}

template <int M>
void Jacobian(FitWorkspace&, const CurveExponentials*) {}

template <int M>
void NormalEquations(FitWorkspace&, const CurveExponentials*) {}

#endif

// The templates are defined in this source file, so other files can link only to the models
// instantiated here. A further model needs its own line below as well as its branches in
// Arguments(), Value() and Gradient().
#define FELK_CURVE_LANES_FOR(M)                                       \
  template void Predict<M>(FitWorkspace&, CurveExponentials*);        \
  template bool GuardedPredict<M>(FitWorkspace&, CurveExponentials*); \
  template float Wss<M>(const FitWorkspace&, const ParamArray&);      \
  template void Jacobian<M>(FitWorkspace&, const CurveExponentials*); \
  template void NormalEquations<M>(FitWorkspace&, const CurveExponentials*);
FELK_CURVE_LANES_FOR(1)
FELK_CURVE_LANES_FOR(2)
FELK_CURVE_LANES_FOR(3)
FELK_CURVE_LANES_FOR(4)
FELK_CURVE_LANES_FOR(5)
FELK_CURVE_LANES_FOR(6)
FELK_CURVE_LANES_FOR(7)
FELK_CURVE_LANES_FOR(8)
FELK_CURVE_LANES_FOR(9)
#undef FELK_CURVE_LANES_FOR

}  // namespace felk::curve_lanes
