#include "engine/double_exp.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/model_formulas.h"

namespace felk {
namespace {

// ExpEach gives formulas::Exp<double> bit for bit: over the fits' exponents (-746 to a few
// above 0), tiny ones, the edges of the library's main range, and the special values.
TEST(DoubleExp, SameBitsAsTheLibrary) {
  std::vector<double> x = {0.0, -0.0, 0x1p-54, -0x1p-54, 0x1p-55, 511.99, 512, -512, -708.4,
                           -745.1, -745.2, -746, -746.01, 709.7, 710,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  std::mt19937_64 random(20270102);
  std::uniform_real_distribution<double> fits(-760, 20), unit(-1, 1);
  for (int k = 0; k < 400000; ++k) x.push_back(fits(random));
  for (int k = 0; k < 100000; ++k) x.push_back(unit(random) * std::ldexp(1.0, -(k % 60)));
  std::vector<double> got(x.size());
  double_exp::ExpEach(x.data(), got.data(), static_cast<int>(x.size()));
  int differing = 0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    const double expected = formulas::Exp<double>(x[k]);
    if (std::bit_cast<std::uint64_t>(got[k]) != std::bit_cast<std::uint64_t>(expected) &&
        !(std::isnan(got[k]) && std::isnan(expected))) {
      if (++differing <= 5)
        ADD_FAILURE() << std::hexfloat << x[k] << ": " << got[k] << " vs " << expected;
    }
  }
  EXPECT_EQ(differing, 0) << (double_exp::InlineSteps() ? "inline steps" : "library");
}

}  // namespace
}  // namespace felk
