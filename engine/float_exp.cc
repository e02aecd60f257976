#include "engine/float_exp.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>

#include "engine/float_exp_lanes.h"

namespace felk::float_exp {
namespace {

// Below this formulas::Exp<float> gives 0 without asking the library.
constexpr float kZeroBelow = -104.0f;

float LibraryValue(float x) { return x < kZeroBelow ? 0.0f : std::exp(x); }

void LibraryExp(const float* x, float* out, int n) {
  for (int k = 0; k < n; ++k) out[k] = LibraryValue(x[k]);
}

#if defined(FELK_FLOAT_EXP_LANES)

// Eight arguments at a time, the last ones masked off when fewer are left.
FELK_LANES_TARGET void InlineExp(const float* x, float* out, int n) {
  const lanes::Table table = lanes::LoadTable();
  for (int k = 0; k < n; k += 8) {
    const __mmask8 live = n - k >= 8 ? 0xff : static_cast<__mmask8>((1u << (n - k)) - 1);
    const __m256 v = _mm256_maskz_loadu_ps(live, x + k);
    _mm256_mask_storeu_ps(out + k, live, lanes::Exp8(v, live, table));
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
