// The guard of the batch fits: of the validation fits whose reference optimum is attained, at
// least 95 % end within 0.1 % of its Wss, and every model at least 90 %. No batch fit may end
// clearly below an attained reference optimum: that would be a fault of the reference.
#include <gtest/gtest.h>

#include <iostream>

#include "tests/validation/comparison.h"

namespace felk::validation {
namespace {

constexpr double kOverallShare = 0.95;
constexpr double kModelShare = 0.90;

class ValidationGuard : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(LoadValidationSet(DefaultValidationSetPath(), profiles_, error)) << error;
    ASSERT_TRUE(CompareWithReference(profiles_, fits_, error)) << error;
    summary_ = Summarise(profiles_, fits_);
    PrintSummary(summary_, std::cout);
  }

  static std::vector<Profile> profiles_;
  static std::vector<FitComparison> fits_;
  static ValidationSummary summary_;
};

std::vector<Profile> ValidationGuard::profiles_;
std::vector<FitComparison> ValidationGuard::fits_;
ValidationSummary ValidationGuard::summary_;

TEST_F(ValidationGuard, NinetyFivePercentOfAttainedFitsReachTheReference) {
  ASSERT_GT(summary_.Overall.Attained, 0);
  EXPECT_GE(summary_.Overall.Share(), kOverallShare)
      << summary_.Overall.Within << " of " << summary_.Overall.Attained;
}

TEST_F(ValidationGuard, EveryModelReachesNinetyPercent) {
  for (int m = 1; m <= 9; ++m) {
    const Tally& t = summary_.ByModel[static_cast<std::size_t>(m)];
    EXPECT_GE(t.Share(), kModelShare) << "model " << m << ": " << t.Within << " of " << t.Attained;
  }
}

TEST_F(ValidationGuard, NoBatchFitEndsBelowAnAttainedReference) {
  EXPECT_EQ(summary_.Overall.Below, 0);
  if (summary_.Overall.Below > 0 || HasFailure()) PrintMisses(profiles_, fits_, std::cout);
}

}  // namespace
}  // namespace felk::validation
