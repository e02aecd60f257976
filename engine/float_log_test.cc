#include "engine/float_log.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/float_test_arguments.h"

namespace felk {
namespace {

using testing::SameBits;

// LogEach gives std::log bit for bit (NaN payloads included) on every 257th bit pattern of all
// 2^32 and on the edges: 1 and its neighbours, the edges of the table's subintervals, the
// smallest and largest normals, zeros, subnormals, negative numbers, infinities and NaNs. Every
// bit pattern is compared by devtools/float_log_check.
TEST(FloatLog, SameBitsAsTheLibrary) {
  std::vector<float> edges = {1.0f, 0x1p-126f, 0x1p-149f, std::numeric_limits<float>::max(), 0.0f};
  for (std::uint32_t k = 0; k < 16; ++k)
    edges.push_back(std::bit_cast<float>(0x3f330000u + (k << 19)));
  const std::vector<float> x = testing::SpreadAndEdges(edges);
  std::vector<float> got(x.size());
  float_log::LogEach(x.data(), got.data(), static_cast<int>(x.size()));
  int differing = 0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    const float expected = std::log(x[k]);
    if (!SameBits(got[k], expected) && ++differing <= 5)
      ADD_FAILURE() << std::hexfloat << x[k] << ": " << got[k] << " vs " << expected;
  }
  EXPECT_EQ(differing, 0) << (float_log::InlineSteps() ? "inline steps" : "library");
}

// Any count of arguments, in place or not: the blocks of eight and the tail agree with one at a
// time.
TEST(FloatLog, AnyCountInPlace) {
  for (int n = 0; n <= 17; ++n) {
    std::vector<float> x(n), one_by_one(n);
    for (int k = 0; k < n; ++k)
      x[k] = 0.37f * static_cast<float>(k * k) + (k == 5 ? 1E-40f : 0.01f);
    for (int k = 0; k < n; ++k) float_log::LogEach(&x[k], &one_by_one[k], 1);
    float_log::LogEach(x.data(), x.data(), n);
    for (int k = 0; k < n; ++k) EXPECT_TRUE(SameBits(x[k], one_by_one[k])) << n << " " << k;
  }
}

}  // namespace
}  // namespace felk
