// The AVX-512 intrinsics of the double-precision fits where GCC builds for x86-64, and whether
// this processor runs them: where it does not, the fits take their scalar forms, which give the
// same values.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define FELK_X86_LANES 1
// GCC 12 takes the AVX-512 intrinsics' undefined pass-through for uninitialised values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

namespace felk {

#if FELK_X86_LANES
inline const bool kEightLanes = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f");
}();
#else
inline const bool kEightLanes = false;
#endif

}  // namespace felk
