// The transpose of eight AVX registers of eight floats, for code that moves between rows and
// columns of the fits' small matrices. Include it after engine/float_exp_lanes.h, and only where
// FELK_FLOAT_EXP_LANES is defined.
#pragma once

#include "engine/float_exp_lanes.h"

#if defined(FELK_FLOAT_EXP_LANES)

namespace felk::lanes {

// Eight registers of eight lanes transposed: out[l] lane c = in[c] lane l.
FELK_LANES_TARGET [[gnu::always_inline]] inline void Transpose8(const __m256* in, __m256* out) {
  __m256 lo[4], hi[4];
#pragma GCC unroll 8
  for (int c = 0; c < 4; ++c) {
    lo[c] = _mm256_unpacklo_ps(in[2 * c], in[2 * c + 1]);
    hi[c] = _mm256_unpackhi_ps(in[2 * c], in[2 * c + 1]);
  }
  __m256 q[8];
#pragma GCC unroll 8
  for (int c = 0; c < 2; ++c) {
    q[4 * c + 0] = _mm256_shuffle_ps(lo[2 * c], lo[2 * c + 1], 0x44);
    q[4 * c + 1] = _mm256_shuffle_ps(lo[2 * c], lo[2 * c + 1], 0xee);
    q[4 * c + 2] = _mm256_shuffle_ps(hi[2 * c], hi[2 * c + 1], 0x44);
    q[4 * c + 3] = _mm256_shuffle_ps(hi[2 * c], hi[2 * c + 1], 0xee);
  }
#pragma GCC unroll 8
  for (int r = 0; r < 4; ++r) {
    out[r] = _mm256_permute2f128_ps(q[r], q[4 + r], 0x20);
    out[r + 4] = _mm256_permute2f128_ps(q[r], q[4 + r], 0x31);
  }
}

}  // namespace felk::lanes

#endif
