#include "engine/curve_lanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/engine_test_util.h"
#include "engine/model_formulas.h"
#include "engine/normal_equations.h"
#include "engine/objective.h"

namespace felk {
namespace {

using testing::CurveSetup;
using testing::MakeWorkspace;

bool SameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// The evaluation as its definition reads, point by point with the closed forms.
struct Reference {
  PointArray Predicted{}, Residuals{};
  float Wss = 0;
  JacobianArray Jacobian{};
  NormalMatrixArray Normal{};
};

Reference ReferenceOf(const FitWorkspace& ws) {
  Reference r;
  const int n = ws.ParamCount;
  for (int i = 1; i <= ws.PairCount; ++i) {
    const float t = ws.Times[i];
    const float c =
        formulas::UnclippedConcentration<float>(ws.ModelNo, ws.Params, t, ws.InfusionTime);
    r.Predicted[i] = c < 0 ? 0.0f : c;
    r.Residuals[i] = ws.Concentrations[i] - r.Predicted[i];
    r.Wss = r.Wss + r.Residuals[i] * r.Residuals[i] * ws.Weights[i];
    if (c < 0) continue;
    formulas::UnclippedGradient<float>(ws.ModelNo, ws.Params, t, ws.InfusionTime, r.Jacobian[i]);
  }
  for (int l = 1; l <= n; ++l) {
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= ws.PairCount; ++k)
        r.Normal[i][l] += ws.Weights[k] * r.Jacobian[k][l] * r.Jacobian[k][i];
    for (int k = 1; k <= ws.PairCount; ++k)
      r.Normal[n + 1][l] += ws.Weights[k] * r.Jacobian[k][l] * r.Residuals[k];
  }
  return r;
}

// Sampling times 0.1 .. 48 h, `count` of them, and a noisy curve around the model's with one
// concentration 0 and one negative (weights 1 there under 1/C and 1/C^2).
FitWorkspace Subject(const CurveSetup& setup, int count, int weight_code) {
  CurveSetup s = setup;
  s.Times.clear();
  for (int i = 1; i <= count; ++i)
    s.Times.push_back(0.1f * std::pow(480.0f, (i - 1.0f) / std::max(count - 1, 1)));
  FitWorkspace ws = MakeWorkspace(s);
  for (int i = 1; i <= count; ++i)
    ws.Concentrations[i] = 3.0f * std::exp(-0.1f * ws.Times[i]) * (1 + 0.2f * std::sin(1.7f * i));
  if (count >= 5) ws.Concentrations[3] = 0;
  if (count >= 9) ws.Concentrations[9] = -0.25f;
  ws.WeightCode = weight_code;
  SetWeights(ws);
  return ws;
}

// Parameters of each model: ordinary ones, and ones that reach the edges: terms that underflow
// to 0 by the late samples, exponents beyond the range of the inline steps (where the library
// takes over), curves clipped below 0, a lag after the first samples, a NaN.
std::vector<CurveSetup> Setups() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  return {
      {1, 0, {10, 0.5f}},
      {1, 0, {10, 2.5f}},     // e^-120 at 48 h: 0 below -104
      {1, 0, {10, -1.9f}},    // e^91 at 48 h: beyond the inline steps
      {1, 0, {10, 2.1665f}},  // e^-103.99 at 48 h: the library's subnormals
      {2, 0, {10, 2.3f, 5, 0.1f}},
      {2, 0, {20, 0.5f, -12, 0.1f}},  // below 0 late
      {3, 0, {10, 3.1f, 5, 1, 2, 0.1f}},
      {3, 0, {10, 3.1f, nan, 1, 2, 0.1f}},
      {4, 1, {8, 0.3f}, {}, 0, 2},
      {4, 1, {8, 0.3f}, {}, 0, 0.1f},  // the first time is the infusion's end
      {5, 1, {8, 1.5f, 2, 0.1f}, {}, 0, 2},
      {6, 2, {20, 0.2f, 1.5f, 0.5f}},
      {6, 2, {20, 0.2f, 1.5f, -0.3f}},
      {7, 2, {20, 0.2f, 1.7f}},
      {7, 2, {20, 0.2f, 5.0f}},
      {8, 2, {10, 1, 5, 0.1f, 3, 0.25f}},
      {8, 2, {10, 1, 5, 0.1f, 3, 2.5f}},
      {9, 2, {10, 1, -5, 0.1f, 3}},
      {9, 2, {6, 0.8f, 2, 0.1f, 3}},
  };
}

// The curve, its Wss, the Jacobian and the normal matrix of every model, on 1 to 30 points (one
// lane, a last register of at most four points whose exponentials share registers, a full
// register, a register and one more, the largest curve), give the point-by-point closed forms
// to the last bit, whichever way this processor takes them.
TEST(CurveLanesTest, SameBitsAsThePointByPointForms) {
  for (const CurveSetup& setup : Setups()) {
    for (int count : {1, 3, 5, 8, 9, 12, 16, 17, 30}) {
      for (int weight_code : {0, 2}) {
        SCOPED_TRACE("model " + std::to_string(setup.ModelNo) + " P2 " +
                     std::to_string(setup.Params[1]) + " points " + std::to_string(count) +
                     " weight " + std::to_string(weight_code));
        FitWorkspace ws = Subject(setup, count, weight_code);
        const Reference r = ReferenceOf(ws);
        CurveExponentials kept;
        WeightedSumOfSquares(ws, &kept);
        for (int i = 1; i <= count; ++i) {
          EXPECT_TRUE(SameBits(ws.PredictedConc[i], r.Predicted[i])) << "point " << i;
          EXPECT_TRUE(SameBits(ws.Residuals[i], r.Residuals[i])) << "point " << i;
        }
        EXPECT_TRUE(SameBits(ws.Wss, r.Wss)) << ws.Wss << " " << r.Wss;
        FitWorkspace guarded = ws;
        ExponentGuard(guarded);
        EXPECT_TRUE(SameBits(GuardedWss(ws, ws.ModelNo, ws.Params),
                             guarded.OverflowFlag ? HUGE_VALF : r.Wss));

        // From the kept exponentials and afresh.
        for (const CurveExponentials* known : {static_cast<const CurveExponentials*>(&kept),
                                               static_cast<const CurveExponentials*>(nullptr)}) {
          FitWorkspace fresh = ws;
          ASSERT_EQ(BuildNormalMatrix(fresh, known), SolveStatus::Ok);
          for (int i = 1; i <= count; ++i)
            for (int j = 1; j <= ws.ParamCount; ++j)
              EXPECT_TRUE(SameBits(fresh.Jacobian[i][j], r.Jacobian[i][j]))
                  << "J(" << i << ", " << j << ")";
          for (int i = 1; i <= ws.ParamCount + 1; ++i)
            for (int l = 1; l <= ws.ParamCount; ++l)
              EXPECT_TRUE(SameBits(fresh.NormalMatrix[i][l], r.Normal[i][l]))
                  << "A(" << i << ", " << l << ")";
        }
      }
    }
  }
}

// The step-down's Wss refuses what the guard refuses, and reads no parameter beyond the
// model's.
TEST(CurveLanesTest, GuardedWssFollowsTheGuard) {
  FitWorkspace ws = Subject({1, 0, {10, -1}}, 12, 0);
  ws.Params[2] = -0.7f;  // -0.7 x 48 < -30
  EXPECT_EQ(GuardedWss(ws, 1, ws.Params), HUGE_VALF);
  ExponentGuard(ws);
  EXPECT_TRUE(ws.OverflowFlag);
  ws.Params[2] = 0.5f;
  ParamArray wider = ws.Params;
  wider[3] = 1e30f;
  ws.OverflowFlag = false;
  ASSERT_TRUE(EvaluateFit(ws));
  EXPECT_TRUE(SameBits(GuardedWss(ws, 1, wider), ws.Wss));
  EXPECT_EQ(GuardedWss(ws, 10, ws.Params), HUGE_VALF);
}

}  // namespace
}  // namespace felk
