#include "nca/areas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "codes/study_codes.h"

namespace felk::nca {
namespace {

constexpr double kTol = 1e-9;

TEST(NcaAreas, LogDownIsExactForAFallingExponentialAndLinearOtherwise) {
  // C = 8 e^(-t ln 2) from 1 to 2: area 4 / ln 2, first moment (1 * 8 - 2 * 4) / k + 4 / k^2.
  const double k = std::log(2.0);
  EXPECT_TRUE(LogInterval(AucMethod::LinearUpLogDown, 8, 4));
  EXPECT_FALSE(LogInterval(AucMethod::LinearUpLogDown, 4, 8));  // rising: linear
  EXPECT_FALSE(LogInterval(AucMethod::LinearUpLogDown, 8, 0));  // to 0: linear
  EXPECT_FALSE(LogInterval(AucMethod::Linear, 8, 4));
  EXPECT_NEAR(Area(true, 1, 8, 2, 4), 4 / k, kTol);
  EXPECT_NEAR(MomentArea(true, 1, 8, 2, 4), 0 / k + 4 / (k * k), kTol);
  EXPECT_NEAR(Area(false, 1, 8, 2, 4), 6, kTol);
  EXPECT_NEAR(MomentArea(false, 1, 8, 2, 4), (8 + 8) / 2.0, kTol);
  EXPECT_NEAR(Interpolate(true, {1, 8}, {2, 4}, 1.5), 8 / std::sqrt(2.0), kTol);
  EXPECT_NEAR(Interpolate(false, {1, 8}, {2, 4}, 1.5), 6, kTol);
}

TEST(NcaAreas, TheAreaCurveStartsAtTheDose) {
  const std::vector<Point> obs = {{1, 8}, {2, 4}, {3, 2}, {4, 0}};
  // A bolus starts from C0 extrapolated back: 8 * (8 / 4)^1 = 16.
  const AreaCurve bolus = AreaCurveOf(obs, 2, kIntravenous);
  ASSERT_TRUE(bolus.c0);
  EXPECT_NEAR(*bolus.c0, 16, kTol);
  ASSERT_EQ(bolus.points.size(), 4u);  // C0 at 0 and the points up to Tlast
  EXPECT_EQ(bolus.points.front().c, 16);
  EXPECT_EQ(bolus.points.back().t, 3);
  // Other routes start from 0 at time 0; a rising start keeps the first point as C0.
  const AreaCurve oral = AreaCurveOf(obs, 2, kExtravascular);
  EXPECT_FALSE(oral.c0);
  EXPECT_EQ(oral.points.front().c, 0);
  EXPECT_NEAR(*AreaCurveOf({{1, 2}, {2, 4}}, 1, kIntravenous).c0, 2, kTol);
  // Sampled at time 0 already: nothing is inserted.
  EXPECT_EQ(AreaCurveOf({{0, 5}, {1, 2}}, 1, kExtravascular).points.size(), 2u);
}

TEST(NcaAreas, WholeAndPartialAreas) {
  const std::vector<Point> curve = {{0, 0}, {1, 8}, {2, 4}};
  const Areas whole = AreasOf(curve, AucMethod::LinearUpLogDown);
  EXPECT_NEAR(whole.auc, 4 + 4 / std::log(2.0), kTol);
  EXPECT_NEAR(AreasOf(curve, AucMethod::Linear).auc, 4 + 6, kTol);
  // From 0.5 to 1.5 on the linear rise, then the log fall.
  EXPECT_NEAR(AreaBetween(curve, AucMethod::Linear, 0.5, 1.5), (4 + 8) / 4.0 + (8 + 6) / 4.0, kTol);
  EXPECT_EQ(AreaBetween(curve, AucMethod::Linear, 3, 4), 0);  // beyond the curve
  EXPECT_NEAR(AreaBetween(curve, AucMethod::LinearUpLogDown, 0, 2), whole.auc, kTol);
}

}  // namespace
}  // namespace felk::nca
