// Four floats side by side, for work done on many independent values at once (the splits of the
// curve stripping, one a lane): the compiler's vector extension. Each operation is the float
// operation of every lane, rounded as the scalar one is, so a lane gives the bits that the same
// steps give one value at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace felk::lanes {

inline constexpr std::size_t kWidth = 4;
using Floats = float __attribute__((vector_size(kWidth * sizeof(float))));
using Mask = std::int32_t __attribute__((vector_size(kWidth * sizeof(float))));  // all bits or none

// The number of lanes that holds n values in whole vectors.
constexpr std::size_t Padded(std::size_t n) { return (n + kWidth - 1) / kWidth * kWidth; }

inline Floats Load(const float* p) {
  Floats v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store(float* p, Floats v) { std::memcpy(p, &v, sizeof v); }
inline Mask LoadMask(const std::int32_t* p) {
  Mask v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void StoreMask(std::int32_t* p, Mask v) { std::memcpy(p, &v, sizeof v); }

inline Floats Splat(float x) { return Floats{x, x, x, x}; }
inline Mask SplatMask(std::int32_t x) { return Mask{x, x, x, x}; }

// std::fabs of each lane: the sign bit cleared.
inline Floats Abs(Floats v) {
  return std::bit_cast<Floats>(std::bit_cast<Mask>(v) & SplatMask(0x7fffffff));
}
// std::isfinite of each lane.
inline Mask Finite(Floats v) { return Abs(v) <= Splat(std::numeric_limits<float>::max()); }
// a where m is set, else b.
inline Floats Select(Mask m, Floats a, Floats b) { return m ? a : b; }
// Each of the first two lanes twice, and each of the last two.
inline Floats FirstPairs(Floats v) { return Floats{v[0], v[0], v[1], v[1]}; }
inline Floats LastPairs(Floats v) { return Floats{v[2], v[2], v[3], v[3]}; }

}  // namespace felk::lanes
