/*
 * Checks the quality flags on one result in three states: nothing known, values on the limits, and
 * values just beyond them.
 */
#include "nca/flags.h"

#include <gtest/gtest.h>

namespace felk::nca {
namespace {

TEST(NcaFlags, EachLimitFlagsOnlyAValueBeyondIt) {
  NcaResult r;
  EXPECT_TRUE(QualityFlags(r).empty());  // nothing known, nothing flagged
  // The comparisons are strict, so exactly 20, 0.9 and 2 must stay unflagged.
  r.percent_extrapolated_obs.value = 20;
  r.adjusted_r2.value = 0.9;
  r.span.value = 2;
  EXPECT_TRUE(QualityFlags(r).empty());  // at the limits
  r.percent_extrapolated_obs.value = 20.5;
  r.adjusted_r2.value = 0.89;
  r.span.value = 1.5;
  EXPECT_EQ(QualityFlags(r), (std::vector<std::string>{"% extrapolated above 20",
                                                       "adjusted R² below 0.9", "span below 2"}));
}

}  // namespace
}  // namespace felk::nca
