// The arguments on which the tests compare an inline float function with the C library's: every
// 257th bit pattern of all 2^32, each edge and its negative with their neighbours on either side,
// and the infinities and NaNs. Every bit pattern is compared by the exhaustive devtools checks.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace felk::testing {

inline bool SameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

inline std::vector<float> SpreadAndEdges(std::span<const float> edges) {
  std::vector<float> x;
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 257)
    x.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  const float inf = std::numeric_limits<float>::infinity();
  for (const float edge : edges) {
    for (const float v : {edge, -edge}) {
      x.push_back(std::nextafter(v, -inf));
      x.push_back(v);
      x.push_back(std::nextafter(v, inf));
    }
  }
  for (const float special : {inf, -inf, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::signaling_NaN()})
    x.push_back(special);
  return x;
}

}  // namespace felk::testing
