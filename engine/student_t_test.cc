#include "engine/student_t.h"

#include <gtest/gtest.h>

#include <cmath>

namespace felk {
namespace {

// The critical values are quoted to three decimals.
constexpr float kThreeDecimals = 0.0005f;

TEST(StudentTQuantileTest, TableOfOneToFourteenDegrees) {
  const float expected[] = {12.706f, 4.303f, 3.182f, 2.776f, 2.571f, 2.447f, 2.365f,
                            2.306f,  2.262f, 2.228f, 2.201f, 2.179f, 2.160f, 2.145f};
  for (int nu = 1; nu <= 14; ++nu) {
    EXPECT_NEAR(StudentTQuantile(nu), expected[nu - 1], kThreeDecimals) << "nu = " << nu;
  }
}

TEST(StudentTQuantileTest, ClosedFormsAndNewtonSolution) {
  EXPECT_NEAR(StudentTQuantile(1), 12.7062f, 0.001f);   // tan(0.475 pi)
  EXPECT_NEAR(StudentTQuantile(2), 4.30265f, 0.0001f);  // sqrt(2 a^2 / (1 - a^2))
  EXPECT_NEAR(StudentTQuantile(3), 3.18245f, 0.0002f);
  EXPECT_NEAR(StudentTQuantile(10), 2.22814f, 0.0002f);
  // The Newton result satisfies F(t) = 0.975.
  for (int nu : {3, 4, 7, 14}) {
    EXPECT_NEAR(StudentTSeries(StudentTQuantile(nu), nu).cdf, 0.975f, 2E-5f) << "nu = " << nu;
  }
}

TEST(StudentTQuantileTest, SeriesMatchesKnownDistributions) {
  // nu = 1 is the Cauchy distribution, nu = 2 has F(t) = 0.5 + t / (2 sqrt(t^2 + 2)).
  const StudentTDistribution cauchy = StudentTSeries(1.0f, 1);
  EXPECT_NEAR(cauchy.cdf, 0.75f, 1E-6f);
  EXPECT_NEAR(cauchy.density, 1 / (3.141593f * 2), 1E-6f);
  const StudentTDistribution two = StudentTSeries(-1.5f, 2);
  EXPECT_NEAR(two.cdf, 0.5f - 1.5f / (2 * std::sqrt(4.25f)), 1E-6f);
}

}  // namespace
}  // namespace felk
