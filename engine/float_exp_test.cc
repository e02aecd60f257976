#include "engine/float_exp.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/model_formulas.h"

namespace felk {
namespace {

bool SameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Counts the arguments where ExpEach differs from formulas::Exp<float>, reporting the first few.
int Differing(const std::vector<float>& x) {
  std::vector<float> got(x.size());
  float_exp::ExpEach(x.data(), got.data(), static_cast<int>(x.size()));
  int differing = 0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    const float expected = formulas::Exp<float>(x[k]);
    if (!SameBits(got[k], expected) && ++differing <= 5)
      ADD_FAILURE() << std::hexfloat << x[k] << ": " << got[k] << " vs " << expected;
  }
  return differing;
}

// ExpEach gives formulas::Exp<float> bit for bit (NaN payloads included) on every 257th bit
// pattern of all 2^32 and on the edges: the thresholds of the zero cut and of the library's main
// range with their neighbours, the arguments whose result depends on the fusing of the
// multiply-adds, zeros, subnormals, infinities and NaNs. Every bit pattern is compared by
// devtools/float_exp_check.
TEST(FloatExp, SameBitsAsTheLibrary) {
  std::vector<float> x;
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 257)
    x.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  const float inf = std::numeric_limits<float>::infinity();
  for (const float edge : {-104.0f, -0x1.9fe368p6f, -0x1.9d1d9ep6f, 0x1.62e42ep6f, 88.0f, -88.0f,
                           0x1.04845ep+5f, -0x1.f8cbb2p+5f, 0.0f, 0x1p-149f, 0x1p-126f}) {
    for (const float v : {edge, -edge}) {
      x.push_back(std::nextafter(v, -inf));
      x.push_back(v);
      x.push_back(std::nextafter(v, inf));
    }
  }
  for (const float special : {inf, -inf, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::signaling_NaN()})
    x.push_back(special);
  EXPECT_EQ(Differing(x), 0) << (float_exp::InlineSteps() ? "inline steps" : "library");
}

// Any count of arguments, in place or not: the blocks of four and the tail agree with one at a
// time.
TEST(FloatExp, AnyCountInPlace) {
  for (int n = 0; n <= 9; ++n) {
    std::vector<float> x(n), one_by_one(n);
    for (int k = 0; k < n; ++k) x[k] = -0.37f * static_cast<float>(k * k) + (k == 5 ? -200.0f : 1.5f);
    for (int k = 0; k < n; ++k) float_exp::ExpEach(&x[k], &one_by_one[k], 1);
    float_exp::ExpEach(x.data(), x.data(), n);
    for (int k = 0; k < n; ++k) EXPECT_TRUE(SameBits(x[k], one_by_one[k])) << n << " " << k;
  }
}

}  // namespace
}  // namespace felk
