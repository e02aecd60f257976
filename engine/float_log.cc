#include "engine/float_log.h"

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

namespace felk::float_log {
namespace {

void LibraryLog(const float* x, float* out, int n) {
  for (int k = 0; k < n; ++k) out[k] = std::log(x[k]);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)

// The constants and the table are those of the logf of Arm's optimized-routines (MIT licence),
// which glibc has used since 2.28: for x = 2^k z with z in [0x3f330000, 2 * 0x3f330000) as
// bits, the subinterval i of z (16 of them) gives c near its centre, and
// ln x = ln(1 + r) + ln c + k ln 2 with r = z / c - 1, ln(1 + r) = r + A2 r^2 + A1 r^3 + A0 r^4.
constexpr std::int32_t kOff = 0x3f330000;
constexpr double kLn2 = 0x1.62e42fefa39efp-1;
constexpr double kA0 = -0x1.00ea348b88334p-2;
constexpr double kA1 = 0x1.5575b0be00b6ap-2;
constexpr double kA2 = -0x1.ffffef20a4123p-2;

alignas(64) constexpr double kInvC[16] = {
    0x1.661ec79f8f3bep+0, 0x1.571ed4aaf883dp+0,
    0x1.49539f0f010bp+0,  0x1.3c995b0b80385p+0,
    0x1.30d190c8864a5p+0, 0x1.25e227b0b8eap+0,
    0x1.1bb4a4a1a343fp+0, 0x1.12358f08ae5bap+0,
    0x1.0953f419900a7p+0, 0x1.0p+0,
    0x1.e608cfd9a47acp-1, 0x1.ca4b31f026aap-1,
    0x1.b2036576afce6p-1, 0x1.9c2d163a1aa2dp-1,
    0x1.886e6037841edp-1, 0x1.767dcf5534862p-1,
};
alignas(64) constexpr double kLogC[16] = {
    -0x1.57bf7808caadep-2, -0x1.2bef0a7c06ddbp-2,
    -0x1.01eae7f513a67p-2, -0x1.b31d8a68224e9p-3,
    -0x1.6574f0ac07758p-3, -0x1.1aa2bc79c81p-3,
    -0x1.a4e76ce8c0e5ep-4, -0x1.1973c5a611cccp-4,
    -0x1.252f438e10c1ep-5, 0.0,
    0x1.aa5aa5df25984p-5,  0x1.c5e53aa362eb4p-4,
    0x1.526e57720db08p-3,  0x1.bc2860d224770p-3,
    0x1.1058bc8a07ee1p-2,  0x1.4043057b6ee09p-2,
};

// Eight arguments at once, the last ones masked off when fewer are left. Each fused
// multiply-add stands where the library has one, every other step is a single rounding, and the
// double result is rounded to float once, as the library rounds it. The table lookups are one
// permute of 16 entries each. Arguments outside the positive normal floats go to the library
// one by one.
__attribute__((target("avx512f,avx512vl,fma"))) void InlineLog(const float* x, float* out, int n) {
  const __m512d inv_c_0_7 = _mm512_load_pd(kInvC);
  const __m512d inv_c_8_15 = _mm512_load_pd(kInvC + 8);
  const __m512d log_c_0_7 = _mm512_load_pd(kLogC);
  const __m512d log_c_8_15 = _mm512_load_pd(kLogC + 8);
  for (int k = 0; k < n; k += 8) {
    const __mmask8 live = n - k >= 8 ? 0xff : static_cast<__mmask8>((1u << (n - k)) - 1);
    const __m256 v = _mm256_maskz_loadu_ps(live, x + k);
    const __m256i ix = _mm256_castps_si256(v);
    const __m256i tmp = _mm256_sub_epi32(ix, _mm256_set1_epi32(kOff));
    const __m256i i = _mm256_and_si256(_mm256_srli_epi32(tmp, 19), _mm256_set1_epi32(15));
    const __m256i kk = _mm256_srai_epi32(tmp, 23);
    const __m256i iz = _mm256_sub_epi32(
        ix, _mm256_and_si256(tmp, _mm256_set1_epi32(static_cast<int>(0xff800000u))));
    const __m512i index = _mm512_cvtepu32_epi64(i);
    const __m512d inv_c = _mm512_permutex2var_pd(inv_c_0_7, index, inv_c_8_15);
    const __m512d log_c = _mm512_permutex2var_pd(log_c_0_7, index, log_c_8_15);
    const __m512d z = _mm512_cvtps_pd(_mm256_castsi256_ps(iz));
    const __m512d r = _mm512_fmadd_pd(z, inv_c, _mm512_set1_pd(-1.0));
    const __m512d y0 = _mm512_fmadd_pd(_mm512_cvtepi32_pd(kk), _mm512_set1_pd(kLn2), log_c);
    __m512d y = _mm512_fmadd_pd(r, _mm512_set1_pd(kA1), _mm512_set1_pd(kA2));
    const __m512d r2 = _mm512_mul_pd(r, r);
    const __m512d linear = _mm512_add_pd(r, y0);
    y = _mm512_fmadd_pd(r2, _mm512_set1_pd(kA0), y);
    y = _mm512_fmadd_pd(r2, y, linear);
    const __m256 value = _mm512_cvtpd_ps(y);
    // The main steps take ix - 0x00800000 below 0x7f000000 (unsigned): the positive normals.
    const __mmask8 main = _mm256_cmp_epu32_mask(_mm256_sub_epi32(ix, _mm256_set1_epi32(0x00800000)),
                                                _mm256_set1_epi32(0x7f000000), _MM_CMPINT_LT);
    _mm256_mask_storeu_ps(out + k, live, value);
    const unsigned library = live & ~main & 0xffu;
    if (library != 0) {
      float args[8];
      _mm256_storeu_ps(args, v);
      for (int lane = 0; lane < 8; ++lane)
        if ((library >> lane & 1) != 0) out[k + lane] = std::log(args[lane]);
    }
  }
}

bool SameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// The inline steps agree with this machine's library on a spread of arguments over every
// binade of the positive normals and on both sides of each subinterval edge near 1. Another C
// library (or another build of its logf) fails this at once, and then every value comes from the
// library itself: the stripping never depends on which way a logarithm was taken. (On the
// positive normals the fused and the unfused steps give the same floats, so this check has no
// arguments that tell them apart, and needs none.)
bool AgreesWithLibrary() {
  const int saved_errno = errno;
  constexpr int kSpread = 1024;
  constexpr int kEdges = 2 * 16;
  float x[kSpread + kEdges];
  constexpr std::uint32_t kStep = (0x7f000000u - 0x8000u) / kSpread;
  for (int k = 0; k < kSpread; ++k) {
    // Evenly through all binades, each argument with low mantissa bits of its own.
    const auto uk = static_cast<std::uint32_t>(k);
    x[k] = std::bit_cast<float>(0x00800000u + kStep * uk + ((uk * 40503u) & 0x7fffu));
  }
  for (int k = 0; k < 16; ++k) {
    const std::uint32_t edge =
        static_cast<std::uint32_t>(kOff) + (static_cast<std::uint32_t>(k) << 19);
    x[kSpread + 2 * k] = std::bit_cast<float>(edge - 1);
    x[kSpread + 2 * k + 1] = std::bit_cast<float>(edge);
  }
  float got[kSpread + kEdges];
  InlineLog(x, got, kSpread + kEdges);
  bool same = true;
  for (int k = 0; k < kSpread + kEdges; ++k) same = same && SameBits(got[k], std::log(x[k]));
  errno = saved_errno;
  return same;
}

// The library takes the steps above when the processor has FMA and AVX2; they run eight at a
// time where it also has AVX-512 (with its 256-bit forms). Elsewhere each argument goes to the
// library.
const bool kInline = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx2") &&
         __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
         AgreesWithLibrary();
}();

#else

const bool kInline = false;
void InlineLog(const float* x, float* out, int n) { LibraryLog(x, out, n); }

#endif

}  // namespace

void LogEach(const float* x, float* out, int n) {
  if (kInline) {
    InlineLog(x, out, n);
  } else {
    LibraryLog(x, out, n);
  }
}

bool InlineSteps() { return kInline; }

}  // namespace felk::float_log
