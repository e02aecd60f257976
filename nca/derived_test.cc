#include "nca/derived.h"

#include <gtest/gtest.h>

#include <cmath>

#include "codes/study_codes.h"

namespace felk::nca {
namespace {

constexpr double kTol = 1e-9;
const ComposedUnits kUnits = Compose(NcaUnits{});

// C = 16 * 2^-t observed at 1..4 after a bolus of 100: the line is exact, so AUCinf obs and
// pred agree, and every value has its closed form.
TEST(NcaDerived, TheTerminalLineGivesEveryLaterValue) {
  const double k = std::log(2.0);
  const std::vector<Point> window = {{1, 8}, {2, 4}, {3, 2}, {4, 1}};
  const LogLine line{-k, std::log(16.0), 1, 1};
  const LastObserved last{1, 4, {15 / k, 0}};
  NcaCurve curve;
  curve.route_code = kIntravenous;
  curve.dose = 100;
  NcaResult r;
  SetTerminalValues(r, window, line, last, curve, kUnits);
  EXPECT_TRUE(r.window.found);
  EXPECT_EQ(r.window.points, 4);
  EXPECT_EQ(r.window.times, (std::vector<double>{1, 2, 3, 4}));
  EXPECT_NEAR(*r.lambda_z.value, k, kTol);
  EXPECT_NEAR(*r.half_life.value, 1, kTol);
  EXPECT_NEAR(*r.span.value, 3, kTol);
  EXPECT_NEAR(*r.auc_inf_obs.value, 16 / k, kTol);
  EXPECT_NEAR(*r.auc_inf_pred.value, 16 / k, kTol);
  EXPECT_NEAR(*r.percent_extrapolated_obs.value, 100.0 / 16, kTol);
  EXPECT_NEAR(*r.clearance.value, 100 / (16 / k), kTol);
  EXPECT_NEAR(*r.volume_z.value, 100 / 16.0, kTol);
  EXPECT_TRUE(r.volume_ss.value);

  curve.dose = 0;
  curve.route_code = kExtravascular;
  NcaResult no_dose;
  SetTerminalValues(no_dose, window, line, last, curve, kUnits);
  EXPECT_EQ(no_dose.clearance.reason, "no dose");
  EXPECT_FALSE(no_dose.volume_ss.value);  // never set after an extravascular dose

  MarkNoTerminalLine(r, "no falling terminal phase", kIntravenous);
  EXPECT_FALSE(r.mrt.value);
  EXPECT_EQ(r.volume_ss.reason, "no falling terminal phase");
}

TEST(NcaDerived, APartialAreaGoesOnAlongTheTerminalLine) {
  const double k = std::log(2.0);
  const std::vector<Point> curve = {{0, 16}, {1, 8}, {2, 4}};
  const LastObserved last{4, 2, {}};
  NcaResult r;
  r.interval_from = 1;
  r.interval_to = 3;
  SetIntervalArea(r, curve, AucMethod::LinearUpLogDown, last, kUnits);
  EXPECT_EQ(r.auc_interval.reason, "the interval ends after Tlast and lambda-z is unknown");
  r.lambda_z.value = k;
  SetIntervalArea(r, curve, AucMethod::LinearUpLogDown, last, kUnits);
  // 4 / ln 2 observed from 1 to 2, then 4 (1 - 1/2) / ln 2 along the line to 3.
  EXPECT_NEAR(*r.auc_interval.value, 4 / k + 2 / k, kTol);
}

}  // namespace
}  // namespace felk::nca
