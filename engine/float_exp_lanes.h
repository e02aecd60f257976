// The steps of float_exp::ExpEach for eight arguments held in one AVX-512 register, for code
// that works out a curve eight sampling times at a time and keeps the values in registers.
// Include it only in sources compiled with -ffp-contract=off, and call it only from functions
// with the target of kLanesTarget and only where float_exp::InlineSteps() holds.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define FELK_FLOAT_EXP_LANES 1

#include <cmath>
#include <cstdint>

// GCC 12 takes the AVX-512 conversions' undefined upper halves for uninitialised values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#define FELK_LANES_TARGET __attribute__((target("avx512f,avx512vl,fma")))

namespace felk::float_exp::lanes {

// Below this formulas::Exp<float> gives 0 without asking the library.
inline constexpr float kZeroBelow = -104.0f;

// The constants and the table are those of the expf of Arm's optimized-routines (MIT licence),
// which glibc has used since 2.27: 32 / ln 2, the shift that rounds to an integer, and the
// polynomial of 2^(r/32) - 1 in r, its coefficients scaled by powers of 1/32.
inline constexpr double kInvLn2N = 0x1.71547652b82fep+0 * 32;
inline constexpr double kShift = 0x1.8p+52;
inline constexpr double kC0 = 0x1.c6af84b912394p-5 / 32 / 32 / 32;
inline constexpr double kC1 = 0x1.ebfce50fac4f3p-3 / 32 / 32;
inline constexpr double kC2 = 0x1.62e42ff0c52d6p-1 / 32;

// The library's main steps hold from its underflow threshold up to its overflow threshold
// (both included); beyond them it sets errno and gives a subnormal, 0 or infinity.
inline constexpr float kMainLow = -0x1.9d1d9ep6f;
inline constexpr float kMainHigh = 0x1.62e42ep6f;

// For i = 0..31 the bits of 2^(i/32) less i << 47: entry k mod 32 plus k << 47 gives the bits
// of 2^(k/32) for any integer k of the main range.
alignas(64) inline constexpr std::int64_t kTable[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
    0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
    0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
    0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
    0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
    0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
    0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};

// The table in four registers, loaded once for many calls of Exp8.
struct Table {
  __m512i Entries0To7, Entries8To15, Entries16To23, Entries24To31;
};

FELK_LANES_TARGET [[gnu::always_inline]] inline Table LoadTable() {
  return {_mm512_load_si512(kTable), _mm512_load_si512(kTable + 8), _mm512_load_si512(kTable + 16),
          _mm512_load_si512(kTable + 24)};
}

// The lanes of `library` of v from the library, the others of `values` as they are: the rare
// case, kept out of line so that the inline steps stay short wherever they are inlined.
[[gnu::noinline, gnu::cold]] FELK_LANES_TARGET inline __m256 FromLibrary(__m256 v, __m256 values,
                                                                         unsigned library) {
  alignas(32) float args[8];
  alignas(32) float out[8];
  _mm256_store_ps(args, v);
  _mm256_store_ps(out, values);
  for (int lane = 0; lane < 8; ++lane)
    if ((library >> lane & 1) != 0) out[lane] = std::exp(args[lane]);
  return _mm256_load_ps(out);
}

// e^x of the lanes of v (formulas::Exp<float> of each): x = (k + r) ln2 / 32 with k an integer,
// e^x = 2^(k/32) 2^(r/32). Each fused multiply-add stands where the library has one, every
// other step is a single rounding, and the double result is rounded to float once, as the
// library rounds it. The table lookup is two permutes of 16 entries. Arguments outside the main
// range go to the library one by one (0 below -104); lanes outside `live` are never sent there.
FELK_LANES_TARGET [[gnu::always_inline]] inline __m256 Exp8(__m256 v, __mmask8 live,
                                                            const Table& t) {
  const __m512d inv_ln2n = _mm512_set1_pd(kInvLn2N);
  const __m512d shift = _mm512_set1_pd(kShift);
  const __m512d xd = _mm512_cvtps_pd(v);
  __m512d kd = _mm512_fmadd_pd(inv_ln2n, xd, shift);
  const __m512i ki = _mm512_castpd_si512(kd);
  kd = _mm512_sub_pd(kd, shift);
  const __m512d r = _mm512_fmsub_pd(inv_ln2n, xd, kd);
  // Entry ki mod 32: bits 0-3 pick one of 16 in each half, bit 4 the half.
  const __m512i first = _mm512_permutex2var_epi64(t.Entries0To7, ki, t.Entries8To15);
  const __m512i second = _mm512_permutex2var_epi64(t.Entries16To23, ki, t.Entries24To31);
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
  const __m256 out = _mm256_maskz_mov_ps(static_cast<__mmask8>(~zero), value);
  const unsigned library = live & ~(zero | main) & 0xffu;
  if (library != 0) [[unlikely]]
    return FromLibrary(v, out, library);
  return out;
}

}  // namespace felk::float_exp::lanes

#endif
