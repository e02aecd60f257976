#include "felktool/nca.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace felk::tool {
namespace {

// The analysis runs in double precision on single-precision inputs.
constexpr double kTol = 1e-5;
const double kLn2 = std::log(2.0);

struct Profile {
  std::vector<float> t, c;
  NcaResult Analyse(int route, double dose, double tinf = 0, const NcaOptions& o = {}) const {
    return NonCompartmentalAnalysis({t, c, route, dose, tinf}, o, NcaUnits{});
  }
};

double V(const NcaQuantity& q) {
  EXPECT_TRUE(q.value) << q.reason;
  return q.value.value_or(NAN);
}

TEST(NcaTest, BolusBackExtrapolatesC0AndFitsLambdaZToObservedPointsOnly) {
  // C = 16 * 2^-t sampled at 1..4: C0 = 8 * (8/4)^1 = 16. Every interval falls, so each area is
  // exact for the exponential: AUClast = 15/ln2, AUCinf = 16/ln2, AUMCinf = 16/ln2^2.
  const Profile p{{1, 2, 3, 4}, {8, 4, 2, 1}};
  const NcaResult r = p.Analyse(0, 100);
  EXPECT_NEAR(V(r.c0), 16, kTol);
  EXPECT_EQ(r.window.points, 4);  // the inserted C0 is no point of the fit
  EXPECT_EQ(r.window.first_time, 1);
  EXPECT_EQ(r.window.last_time, 4);
  EXPECT_NEAR(V(r.lambda_z), kLn2, kTol);
  EXPECT_NEAR(V(r.half_life), 1, kTol);
  EXPECT_NEAR(V(r.span), 3, kTol);
  EXPECT_NEAR(V(r.auc_last), 15 / kLn2, kTol);
  EXPECT_NEAR(V(r.auc_inf_obs), 16 / kLn2, kTol);
  EXPECT_NEAR(V(r.auc_inf_pred), 16 / kLn2, kTol);
  EXPECT_NEAR(V(r.percent_extrapolated_obs), 6.25, kTol);
  EXPECT_NEAR(V(r.aumc_inf), 16 / (kLn2 * kLn2), 1e-4);
  EXPECT_NEAR(V(r.mrt), 1 / kLn2, kTol);
  EXPECT_NEAR(V(r.clearance), 100 * kLn2 / 16, kTol);
  EXPECT_NEAR(V(r.volume_z), 6.25, kTol);
  EXPECT_NEAR(V(r.volume_ss), 6.25, 1e-4);
  EXPECT_EQ(V(r.cmax), 8);
  EXPECT_EQ(V(r.tmax), 1);
  EXPECT_EQ(V(r.clast), 1);
  EXPECT_EQ(V(r.tlast), 4);
  EXPECT_TRUE(r.flags.empty());
  EXPECT_EQ(r.auc_last.unit, "(mg/L)*h");
  EXPECT_EQ(r.aumc_inf.unit, "(mg/L)*h^2");
  EXPECT_EQ(r.lambda_z.unit, "1/h");
  EXPECT_EQ(r.clearance.unit, "mg/h/(mg/L)");
  EXPECT_EQ(r.volume_z.unit, "(mg)/(mg/L)");
}

TEST(NcaTest, BolusWhoseFirstPointsRiseStartsAtTheFirstPoint) {
  const Profile p{{1, 2, 4, 6}, {5, 6, 3, 1.5f}};
  EXPECT_EQ(V(p.Analyse(0, 10).c0), 5);
}

TEST(NcaTest, LongestWindowWithinToleranceOfTheBestNotTheGreedyChoice) {
  // After the peak at t = 2 the windows of the last 7 to 3 points have adjusted R^2 .9997972,
  // .9997407, .9996342, .9998464, .9999341. The best is the last 3; the longest within 1e-4 of
  // it is the last 4 (a greedy walk from the longest window stops at 3). Over t = 8..24 the
  // line of ln C has slope -0.0997469.
  const Profile p{{0.5f, 1, 2, 3, 4, 6, 8, 12, 16, 24},
                  {4.82f, 6.7f, 7.77f, 7.32f, 6.63f, 5.38f, 4.56f, 3.01f, 2.04f, 0.92f}};
  const NcaResult r = p.Analyse(2, 100);
  EXPECT_EQ(r.window.points, 4);
  EXPECT_EQ(r.window.first_time, 8);
  EXPECT_NEAR(V(r.lambda_z), 0.0997469, 1e-6);
  EXPECT_NEAR(V(r.adjusted_r2), 0.9998464, 2e-7);
  EXPECT_TRUE(r.extravascular);
  EXPECT_EQ(V(r.cmax), 7.77f);
  EXPECT_EQ(V(r.tmax), 2);
  EXPECT_FALSE(r.volume_ss.value);
  bool has_cl_f = false;
  for (const NcaParameter& q : NcaParameters(r)) has_cl_f = has_cl_f || (q.code == "CLFO" && q.label == "CL/F");
  EXPECT_TRUE(has_cl_f);
}

TEST(NcaTest, FixedWindowsAndExclusions) {
  const Profile p{{0.5f, 1, 2, 3, 4, 6, 8, 12, 16, 24},
                  {4.82f, 6.7f, 7.77f, 7.32f, 6.63f, 5.38f, 4.56f, 3.01f, 2.04f, 0.92f}};
  NcaOptions three;
  three.lambda_z_points = 3;
  EXPECT_EQ(p.Analyse(2, 100, 0, three).window.first_time, 12);
  NcaOptions from6;
  from6.lambda_z_start = 6;
  EXPECT_EQ(p.Analyse(2, 100, 0, from6).window.points, 5);
  NcaOptions skip;
  skip.lambda_z_points = 3;
  skip.lambda_z_exclude = {16};
  const NcaResult r = p.Analyse(2, 100, 0, skip);
  EXPECT_EQ(r.window.times, (std::vector<double>{8, 12, 24}));
  EXPECT_EQ(r.window.excluded, (std::vector<double>{16}));
  NcaOptions too_many;
  too_many.lambda_z_points = 8;
  EXPECT_EQ(p.Analyse(2, 100, 0, too_many).lambda_z.reason, "fewer than 8 points for lambda-z");
}

TEST(NcaTest, PartialAreaInterpolatesItsEndsByTheAreaRule) {
  // Oral: (0,0) (1,4) (2,8) (4,2). From 0.5 to 3: linear up gives C(0.5) = 2, so 1.5 + 6; down
  // from 8 to 2 the log rule gives C(3) = 8 * (2/8)^0.5 = 4 and 4/ln2; the linear rule C(3) = 5
  // and 6.5.
  const Profile p{{1, 2, 4}, {4, 8, 2}};
  NcaOptions o;
  o.auc_interval = {{0.5, 3}};
  EXPECT_NEAR(V(p.Analyse(2, 0, 0, o).auc_interval), 7.5 + 4 / kLn2, kTol);
  o.auc_method = AucMethod::Linear;
  EXPECT_NEAR(V(p.Analyse(2, 0, 0, o).auc_interval), 14.0, kTol);
  // Past Tlast the area follows the terminal line: 16 * 2^-t from 3 to 6 is 1.75/ln2.
  const Profile bolus{{1, 2, 3, 4}, {8, 4, 2, 1}};
  NcaOptions late;
  late.auc_interval = {{3, 6}};
  EXPECT_NEAR(V(bolus.Analyse(0, 100, 0, late).auc_interval), 1.75 / kLn2, kTol);
  EXPECT_EQ(p.Analyse(2, 0, 0, late).auc_interval.reason,
            "the interval ends after Tlast and lambda-z is unknown");
}

TEST(NcaTest, InfusionMrtTakesOffHalfTheInfusionTime) {
  // A 2 h infusion: (0,0) (1,2) (2,4) up, then halving every 2 h to (8,0.5); k = ln2/2.
  // AUCinf = 1 + 3 + (4 + 2 + 1)/ln2 + 0.5/k = 4 + 8/ln2.
  // AUMC: 1 + 5 up; down 2/k^2, 2/k + 1/k^2, 2/k + 0.5/k^2; tail 4/k + 0.5/k^2.
  const Profile p{{1, 2, 4, 6, 8}, {2, 4, 2, 1, 0.5f}};
  const NcaResult r = p.Analyse(1, 50, 2);
  const double k = kLn2 / 2, auc = 4 + 8 / kLn2, aumc = 6 + 8 / k + 4 / (k * k);
  EXPECT_EQ(r.window.points, 3);
  EXPECT_NEAR(V(r.auc_inf_obs), auc, kTol);
  EXPECT_NEAR(V(r.aumc_inf), aumc, 1e-4);
  EXPECT_NEAR(V(r.mrt), aumc / auc - 1, kTol);
  EXPECT_NEAR(V(r.volume_ss), (aumc / auc - 1) * 50 / auc, kTol);
  EXPECT_FALSE(r.c0.value);
}

TEST(NcaTest, FlagsAndReasons) {
  // Two points after the peak: no terminal line after an oral dose.
  const Profile short_tail{{0.5f, 1, 2, 4, 6}, {2, 5, 7, 4, 2}};
  const NcaResult a = short_tail.Analyse(2, 100);
  EXPECT_EQ(a.lambda_z.reason, "fewer than 3 points after Cmax");
  EXPECT_EQ(a.clearance.reason, "fewer than 3 points after Cmax");
  const double expected = 0.5 * 1 + 0.5 * 3.5 + 1 * 6 + 2 * 3 / std::log(7.0 / 4) + 2 * 2 / kLn2;
  EXPECT_NEAR(V(a.auc_last), expected, 1e-4);
  // A tail sampled over less than one half-life, scattered, and mostly extrapolated.
  const Profile poor{{1, 2, 3, 4, 5}, {10, 9.9f, 9, 9.5f, 8.9f}};
  const NcaResult b = poor.Analyse(0, 100);
  EXPECT_EQ(b.flags, (std::vector<std::string>{"% extrapolated above 20", "adjusted R² below 0.9",
                                               "span below 2"}));
  const Profile zeros{{1, 2}, {0, 0}};
  EXPECT_EQ(zeros.Analyse(2, 1).auc_last.reason, "no concentration above 0");
  const Profile unordered{{2, 1}, {1, 2}};
  EXPECT_EQ(unordered.Analyse(2, 1).cmax.reason, "sampling times not increasing");
  EXPECT_EQ(Profile{}.Analyse(2, 1).cmax.reason, "no points");
  const Profile no_dose{{1, 2, 3, 4}, {8, 4, 2, 1}};
  EXPECT_EQ(no_dose.Analyse(0, 0).clearance.reason, "no dose");
}

TEST(NcaTest, LastZeroConcentrationsEndTheAreaAtTlast) {
  const Profile p{{1, 2, 3, 4, 5}, {8, 4, 2, 1, 0}};
  const NcaResult r = p.Analyse(0, 100);
  EXPECT_EQ(V(r.tlast), 4);
  EXPECT_NEAR(V(r.auc_last), 15 / kLn2, kTol);
}

}  // namespace
}  // namespace felk::tool
