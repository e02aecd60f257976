#include "engine/float_exp.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// GCC 12 takes the AVX-512 conversions' undefined upper halves for uninitialised values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

namespace felk::float_exp {
namespace {

// Below this formulas::Exp<float> gives 0 without asking the library.
constexpr float kZeroBelow = -104.0f;

float LibraryValue(float x) { return x < kZeroBelow ? 0.0f : std::exp(x); }

void LibraryExp(const float* x, float* out, int n) {
  for (int k = 0; k < n; ++k) out[k] = LibraryValue(x[k]);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)

// The constants and the table are those of the expf of Arm's optimized-routines (MIT licence),
// which glibc has used since 2.27: 32 / ln 2, the shift that rounds to an integer, and the
// polynomial of 2^(r/32) - 1 in r, its coefficients scaled by powers of 1/32.
constexpr double kInvLn2N = 0x1.71547652b82fep+0 * 32;
constexpr double kShift = 0x1.8p+52;
constexpr double kC0 = 0x1.c6af84b912394p-5 / 32 / 32 / 32;
constexpr double kC1 = 0x1.ebfce50fac4f3p-3 / 32 / 32;
constexpr double kC2 = 0x1.62e42ff0c52d6p-1 / 32;

// The library's main steps hold from its underflow threshold up to its overflow threshold
// (both included); beyond them it sets errno and gives a subnormal, 0 or infinity.
constexpr float kMainLow = -0x1.9d1d9ep6f;
constexpr float kMainHigh = 0x1.62e42ep6f;

// For i = 0..31 the bits of 2^(i/32) less i << 47: entry k mod 32 plus k << 47 gives the bits
// of 2^(k/32) for any integer k of the main range.
alignas(64) constexpr std::int64_t kTable[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
    0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
    0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
    0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
    0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
    0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
    0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};

// Eight arguments at once, the last ones masked off when fewer are left: x = (k + r) ln2 / 32
// with k an integer, e^x = 2^(k/32) 2^(r/32). Each fused multiply-add stands where the library
// has one, every other step is a single rounding, and the double result is rounded to float
// once, as the library rounds it. The table lookup is two permutes of 16 entries. Arguments
// outside the main range go to the library one by one (0 below -104).
__attribute__((target("avx512f,avx512vl,fma"))) void InlineExp(const float* x, float* out, int n) {
  const __m512i entries_0_7 = _mm512_load_si512(kTable);
  const __m512i entries_8_15 = _mm512_load_si512(kTable + 8);
  const __m512i entries_16_23 = _mm512_load_si512(kTable + 16);
  const __m512i entries_24_31 = _mm512_load_si512(kTable + 24);
  const __m512d inv_ln2n = _mm512_set1_pd(kInvLn2N);
  const __m512d shift = _mm512_set1_pd(kShift);
  for (int k = 0; k < n; k += 8) {
    const __mmask8 live = n - k >= 8 ? 0xff : static_cast<__mmask8>((1u << (n - k)) - 1);
    const __m256 v = _mm256_maskz_loadu_ps(live, x + k);
    const __m512d xd = _mm512_cvtps_pd(v);
    __m512d kd = _mm512_fmadd_pd(inv_ln2n, xd, shift);
    const __m512i ki = _mm512_castpd_si512(kd);
    kd = _mm512_sub_pd(kd, shift);
    const __m512d r = _mm512_fmsub_pd(inv_ln2n, xd, kd);
    // Entry ki mod 32: bits 0-3 pick one of 16 in each half, bit 4 the half.
    const __m512i first = _mm512_permutex2var_epi64(entries_0_7, ki, entries_8_15);
    const __m512i second = _mm512_permutex2var_epi64(entries_16_23, ki, entries_24_31);
    const __mmask8 upper = _mm512_test_epi64_mask(ki, _mm512_set1_epi64(16));
    const __m512i entry = _mm512_mask_blend_epi64(upper, first, second);
    const __m512d scale = _mm512_castsi512_pd(_mm512_add_epi64(entry, _mm512_slli_epi64(ki, 47)));
    const __m512d z = _mm512_fmadd_pd(_mm512_set1_pd(kC0), r, _mm512_set1_pd(kC1));
    const __m512d r2 = _mm512_mul_pd(r, r);
    __m512d y = _mm512_fmadd_pd(_mm512_set1_pd(kC2), r, _mm512_set1_pd(1.0));
    y = _mm512_fmadd_pd(z, r2, y);
    const __m256 value = _mm512_cvtpd_ps(_mm512_mul_pd(y, scale));
    const __mmask8 zero = _mm256_cmp_ps_mask(v, _mm256_set1_ps(kZeroBelow), _CMP_LT_OQ);
    const __mmask8 main = _mm256_cmp_ps_mask(v, _mm256_set1_ps(kMainLow), _CMP_GE_OQ) &
                          _mm256_cmp_ps_mask(v, _mm256_set1_ps(kMainHigh), _CMP_LE_OQ);
    _mm256_mask_storeu_ps(out + k, live, _mm256_maskz_mov_ps(static_cast<__mmask8>(~zero), value));
    const unsigned library = live & ~(zero | main) & 0xffu;
    if (library != 0) {
      float args[8];
      _mm256_storeu_ps(args, v);
      for (int lane = 0; lane < 8; ++lane)
        if ((library >> lane & 1) != 0) out[k + lane] = std::exp(args[lane]);
    }
  }
}

// The two arguments of the main range where the library's steps with every multiply-add
// rounded twice (as on processors without FMA) give another float than the fused steps.
constexpr std::uint32_t kOrderSensitive[] = {0x4202422f, 0xc27c65d9};

bool SameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// The inline steps agree with this machine's library on a spread of arguments over the fits'
// range and beyond the edges of the main range, and on the arguments whose result depends on
// the fusing of the multiply-adds. Another C library (or another build of its expf) fails this
// at once, and then every value comes from the library itself: the fits never depend on which
// way an exponential was taken.
bool AgreesWithLibrary() {
  const int saved_errno = errno;  // the library's overflow beyond the main range sets it
  constexpr int kSpread = 1024;
  constexpr int kSensitive = sizeof kOrderSensitive / sizeof kOrderSensitive[0];
  float x[kSpread + kSensitive];
  for (int k = 0; k < kSpread; ++k)
    x[k] = static_cast<float>(-106.0 + 196.0 * k / (kSpread - 1) + 1e-6 * k);
  for (int k = 0; k < kSensitive; ++k) x[kSpread + k] = std::bit_cast<float>(kOrderSensitive[k]);
  float got[kSpread + kSensitive];
  InlineExp(x, got, kSpread + kSensitive);
  bool same = true;
  for (int k = 0; k < kSpread + kSensitive; ++k) same = same && SameBits(got[k], LibraryValue(x[k]));
  errno = saved_errno;
  return same;
}

// The library takes the steps above when the processor has FMA; they run eight at a time where
// it also has AVX-512 (with its 256-bit forms). Elsewhere each argument goes to the library.
const bool kInline = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512vl") && AgreesWithLibrary();
}();

#else

const bool kInline = false;
void InlineExp(const float* x, float* out, int n) { LibraryExp(x, out, n); }

#endif

}  // namespace

void ExpEach(const float* x, float* out, int n) {
  if (kInline) {
    InlineExp(x, out, n);
  } else {
    LibraryExp(x, out, n);
  }
}

bool InlineSteps() { return kInline; }

}  // namespace felk::float_exp
