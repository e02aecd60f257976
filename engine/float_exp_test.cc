#include "engine/float_exp.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/float_test_arguments.h"
#include "engine/model_formulas.h"

namespace felk {
namespace {

using testing::SameBits;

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
  const std::vector<float> edges = {-104.0f, -0x1.9fe368p6f, -0x1.9d1d9ep6f, 0x1.62e42ep6f, 88.0f, -88.0f,
                                    0x1.04845ep+5f, -0x1.f8cbb2p+5f, 0.0f, 0x1p-149f, 0x1p-126f};
  EXPECT_EQ(Differing(testing::SpreadAndEdges(edges)), 0) << (float_exp::InlineSteps() ? "inline steps" : "library");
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
