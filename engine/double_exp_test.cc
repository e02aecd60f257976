#include "engine/double_exp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/model_formulas.h"

namespace felk {
namespace {

// The fits' exponents (-746 to a few above 0), tiny ones, the edges of the library's main
// range, beyond it (underflow to 0 below -746, overflow to infinity), and the special values.
std::vector<double> Arguments() {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kSmallest = std::numeric_limits<double>::denorm_min();
  std::vector<double> x = {0.0,          -0.0,         0x1p-54,   -0x1p-54,   0x1p-55,   511.99,
                           512,          -512,         -708.4,    -745.1,     -745.2,    -745.9999,
                           -746,         -746.01,      -750,      -1e300,     709.7,     710,
                           1e300,        kSmallest,    kInfinity, -kInfinity, kNaN,      -kNaN,
                           -511.9999999, -512.0000001, -708.3963, -708.3965,  -745.1332, -745.1333};
  std::mt19937_64 random(20270102);
  std::uniform_real_distribution<double> fits(-760, 20), unit(-1, 1);
  for (int k = 0; k < 400000; ++k) x.push_back(fits(random));
  for (int k = 0; k < 100000; ++k) x.push_back(unit(random) * std::ldexp(1.0, -(k % 60)));
  return x;
}

// How many of got differ from formulas::Exp<double> of x (NaN matching any NaN); the first
// few are reported.
int Differing(const std::vector<double>& x, const std::vector<double>& got) {
  int differing = 0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    const double expected = formulas::Exp<double>(x[k]);
    if (std::bit_cast<std::uint64_t>(got[k]) != std::bit_cast<std::uint64_t>(expected) &&
        !(std::isnan(got[k]) && std::isnan(expected))) {
      if (++differing <= 5)
        ADD_FAILURE() << std::hexfloat << x[k] << " (at " << k << "): " << got[k] << " vs "
                      << expected;
    }
  }
  return differing;
}

const char* StepsTaken() {
  return double_exp::EightLanes()    ? "eight lanes"
         : double_exp::InlineSteps() ? "inline steps"
                                     : "library";
}

// Where the processor has AVX-512 and the scalar inline steps agree with the library, the
// eight-lane steps pass their start-up check too: else the fits lose them without a word.
TEST(DoubleExp, EightLanesWhereTheProcessorHasThem) {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  __builtin_cpu_init();
  if (double_exp::InlineSteps() && __builtin_cpu_supports("avx512f")) {
    EXPECT_TRUE(double_exp::EightLanes());
  }
#endif
  if (!double_exp::InlineSteps()) {
    EXPECT_FALSE(double_exp::EightLanes());
  }
}

// ExpEach gives formulas::Exp<double> bit for bit, in one call over every argument.
TEST(DoubleExp, SameBitsAsTheLibrary) {
  const std::vector<double> x = Arguments();
  std::vector<double> got(x.size());
  double_exp::ExpEach(x.data(), got.data(), static_cast<int>(x.size()));
  EXPECT_EQ(Differing(x, got), 0) << StepsTaken();
}

// The same in calls of every length from 1 to 19, so that each argument (the special ones
// among them) falls in every lane of a block of eight and in partial blocks; in place (out is
// x) and into another array; and a call of no arguments writes nothing.
TEST(DoubleExp, SameBitsInBlocksOfEveryLength) {
  const std::vector<double> x = Arguments();
  std::vector<double> apart(x.size()), in_place = x;
  for (std::size_t k = 0, length = 1; k < x.size(); k += length, length = length % 19 + 1) {
    const int n = static_cast<int>(std::min(length, x.size() - k));
    double_exp::ExpEach(&x[k], &apart[k], n);
    double_exp::ExpEach(&in_place[k], &in_place[k], n);
  }
  EXPECT_EQ(Differing(x, apart), 0) << StepsTaken();
  EXPECT_EQ(Differing(x, in_place), 0) << StepsTaken();
  double untouched = 7;
  double_exp::ExpEach(x.data(), &untouched, 0);
  EXPECT_EQ(untouched, 7);
}

// Each special argument at each position of a block of eight among main-range ones (from -746
// to -512 the library's scaled steps, the subnormal results among them): the library's value
// lands in its own lane and the others keep theirs.
TEST(DoubleExp, SpecialArgumentInEveryLane) {
  const double special[] = {
      0.0,  -750,    800,       -0x1p-60,  std::numeric_limits<double>::quiet_NaN(),
      -512, -600.25, -708.3963, -708.3965, -745.1332};
  for (const double v : special) {
    for (int lane = 0; lane < 8; ++lane) {
      std::vector<double> x(8);
      for (int k = 0; k < 8; ++k) x[k] = -0.37 * (k + 1);
      x[lane] = v;
      std::vector<double> got(8);
      double_exp::ExpEach(x.data(), got.data(), 8);
      EXPECT_EQ(Differing(x, got), 0) << v << " in lane " << lane << ", " << StepsTaken();
    }
  }
}

}  // namespace
}  // namespace felk
