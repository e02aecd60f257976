#include "felktool/summary_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace felk::tool {
namespace {

TEST(SummaryTableTest, DescribesByHand) {
  // 1, 2, 4, 8: mean 3.75, SD sqrt((2.75^2 + 1.75^2 + .25^2 + 4.25^2) / 3) = sqrt(28.75 / 3);
  // ln values 0, ln2, 2 ln2, 3 ln2: geometric mean e^(1.5 ln2) = 2.828..., SD of ln
  // ln2 * sqrt(5/3).
  const SummaryStats s = Describe({8, 1, 4, 2});
  EXPECT_EQ(s.n, 4);
  EXPECT_DOUBLE_EQ(*s.mean, 3.75);
  EXPECT_NEAR(*s.sd, std::sqrt(28.75 / 3), 1e-12);
  EXPECT_NEAR(*s.cv_pct, std::sqrt(28.75 / 3) / 3.75 * 100, 1e-10);
  EXPECT_NEAR(*s.geometric_mean, std::pow(2.0, 1.5), 1e-12);
  const double sd_ln = std::log(2.0) * std::sqrt(5.0 / 3);
  EXPECT_NEAR(*s.geometric_cv_pct, std::sqrt(std::exp(sd_ln * sd_ln) - 1) * 100, 1e-10);
  EXPECT_DOUBLE_EQ(*s.median, 3);
  EXPECT_DOUBLE_EQ(*s.min, 1);
  EXPECT_DOUBLE_EQ(*s.max, 8);

  const SummaryStats one = Describe({5});
  EXPECT_FALSE(one.sd);
  EXPECT_DOUBLE_EQ(*one.median, 5);
  EXPECT_FALSE(Describe({0, 2, 3}).geometric_mean);  // a value of 0 has no logarithm
}

}  // namespace
}  // namespace felk::tool
