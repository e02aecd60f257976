#include "felktool/nca.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace felk::tool {
namespace {

TEST(NcaTest, OneCompartmentBolusMatchesItsClosedForm) {
  // C = 10 e^(-0.2 t), dose 100: AUC 50, AUMC 250, MRT 5, CL 2, Vz 10.
  std::vector<float> t, c;
  for (float x : {0.5f, 1.f, 2.f, 3.f, 4.f, 6.f, 8.f, 12.f, 16.f, 24.f}) {
    t.push_back(x);
    c.push_back(10 * std::exp(-0.2f * x));
  }
  NcaResult r = NonCompartmentalAnalysis(t, c, 0, 100, 0);
  ASSERT_TRUE(r.lambda_z.value);
  EXPECT_NEAR(*r.lambda_z.value, 0.2, 1e-5);
  EXPECT_EQ(r.lambda_z_points, 11);  // every point lies on the line: the longest window wins
  EXPECT_NEAR(*r.auc_inf.value, 50, 1e-3);
  EXPECT_NEAR(*r.aumc_inf.value, 250, 1e-2);
  EXPECT_NEAR(*r.mrt.value, 5, 1e-3);
  EXPECT_NEAR(*r.clearance.value, 2, 1e-4);
  EXPECT_NEAR(*r.volume_z.value, 10, 1e-3);
  EXPECT_NEAR(*r.half_life.value, std::log(2.0) / 0.2, 1e-4);
}

TEST(NcaTest, ExtravascularNeedsThreePointsAfterThePeak) {
  std::vector<float> t{0.5f, 1, 2, 4, 6}, c{2, 5, 7, 4, 2};
  NcaResult r = NonCompartmentalAnalysis(t, c, 2, 100, 0);
  EXPECT_FALSE(r.lambda_z.value);
  EXPECT_EQ(r.lambda_z.reason, "fewer than 3 points after Cmax");
  EXPECT_EQ(r.clearance.reason, "fewer than 3 points after Cmax");
  ASSERT_TRUE(r.auc_last.value);
  // Linear up to the peak, logarithmic down after it.
  double expected = 0.5 * 1 + 0.5 * 3.5 + 1 * 6 + 2 * 3 / std::log(7.0 / 4) + 2 * 2 / std::log(2.0);
  EXPECT_NEAR(*r.auc_last.value, expected, 1e-4);
}

}  // namespace
}  // namespace felk::tool
