#include "engine/f_distribution.h"

#include <gtest/gtest.h>

#include <cmath>

namespace felk {
namespace {

struct FCase {
  float f;
  int df1;
  int df2;
  float p;
};

// The examples quote P to four decimals (0.5210 is 0.52105).
constexpr float kFourDecimals = 1E-4f;

TEST(FUpperTailProbabilityTest, KnownValues) {
  const FCase cases[] = {
      {6, 2, 8, 0.0256f},      // the one- against two-compartment example: " P<0.05"
      {1, 2, 2, 0.5f},         //
      {1, 2, 4, 4.0f / 9},     //
      {1, 4, 3, 0.5210f},      //
      {4, 4, 9, 0.0391f},      //
      {1, 1, 1, 0.5f},         // odd / odd: 1 - 2 atan(sqrt f) / pi
      {3, 1, 1, 1 - 2 * std::atan(std::sqrt(3.0f)) / 3.141593f},
      {1, 1, 2, 1 - std::sqrt(1.0f / 3)},  // odd / even: the two-sided t tail with 2 df
  };
  for (const FCase& c : cases) {
    EXPECT_NEAR(FUpperTailProbability(c.f, c.df1, c.df2), c.p, kFourDecimals)
        << "F = " << c.f << " df " << c.df1 << ", " << c.df2;
  }
}

TEST(FUpperTailProbabilityTest, ReciprocalSymmetryOverAllParities) {
  // P(F(a, b) > f) + P(F(b, a) > 1 / f) = 1, and P(F(d, d) > 1) = 1/2.
  for (int a = 1; a <= 7; ++a) {
    for (int b = 1; b <= 7; ++b) {
      for (float f : {0.3f, 1.0f, 2.5f}) {
        EXPECT_NEAR(FUpperTailProbability(f, a, b) + FUpperTailProbability(1 / f, b, a), 1.0f,
                    2E-5f)
            << a << ", " << b << ", f = " << f;
      }
    }
    EXPECT_NEAR(FUpperTailProbability(1, a, a), 0.5f, 2E-5f) << a;
  }
}

TEST(FUpperTailProbabilityTest, NonPositiveFIsCertain) {
  EXPECT_EQ(FUpperTailProbability(0, 2, 8), 1.0f);
  EXPECT_EQ(FUpperTailProbability(-0.5f, 3, 5), 1.0f);
}

}  // namespace
}  // namespace felk
