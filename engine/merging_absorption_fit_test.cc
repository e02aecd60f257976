#include "engine/merging_absorption_fit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/models.h"
#include "engine/objective.h"

namespace felk {
namespace {

constexpr std::array<double, 2> kBounds = {1000, 100};
constexpr std::array<float, 12> kTimes = {0.25f, 0.5f, 0.75f, 1, 1.5f, 2, 3, 4, 6, 8, 12, 24};
constexpr std::array<float, 12> kScatter = {-0.04f, 0.03f,  -0.05f, 0.02f,  -0.03f, 0.05f,
                                            -0.02f, -0.04f, 0.03f,  -0.01f, 0.04f,  -0.03f};

// An oral two-compartment profile with scatter, weight 1/C: `curve` gives the concentration.
template <class Curve>
FitWorkspace Profile(Curve curve) {
  FitWorkspace ws;
  ws.RouteCode = 2;
  SelectModel(ws, 9);
  ws.PairCount = static_cast<int>(kTimes.size());
  for (int i = 1; i <= ws.PairCount; ++i) {
    ws.Times[i] = kTimes[i - 1];
    ws.Concentrations[i] = static_cast<float>(curve(kTimes[i - 1]) * (1 + kScatter[i - 1]));
  }
  ws.WeightCode = 1;
  SetWeights(ws);
  return ws;
}

float Highest(const FitWorkspace& ws) {
  float highest = 0;
  for (int i = 1; i <= ws.PairCount; ++i) highest = std::max(highest, ws.Concentrations[i]);
  return highest;
}

// A disposition rate equal to ka in the data: the model-9 fit creeps towards the merge. The fit
// across it ends no worse than the long creep, with |A| within the first bound (and the second
// point within the second), each rate of each point > 0, and the merging term where it was.
TEST(MergingAbsorptionFit, ReachesTheValleyBottomWithinTheBounds) {
  struct Case {
    const char* Name;
    bool MergingSecond;  // beta rather than alpha merges with ka
  };
  for (const Case c : {Case{"alpha merges", false}, Case{"beta merges", true}}) {
    SCOPED_TRACE(c.Name);
    // 6 t e^(-1.5 t) + 2 (e^(-0.12 t) - e^(-1.5 t)): alpha = ka = 1.5.
    const FitWorkspace ws = Profile([](double t) {
      return 6 * t * std::exp(-1.5 * t) + 2 * (std::exp(-0.12 * t) - std::exp(-1.5 * t));
    });
    // A start in the valley: alpha 20 % below ka, A from D = -A (alpha - ka).
    ParamArray start{0, 20, 1.2f, 2, 0.12f, 1.5f};
    if (c.MergingSecond) start = {0, 2, 0.12f, 20, 1.2f, 1.5f};
    const DoubleFit explored = FitInDouble(ws, 9, start, {.IterationLimit = 60});
    ASSERT_TRUE(explored.Ok);
    const DoubleFit crept = FitInDouble(ws, 9, explored.Params, {.IterationLimit = 400});
    const std::vector<DoubleFit> across = FitAcrossMergingAbsorption(ws, explored, kBounds);
    ASSERT_EQ(across.size(), 2u);
    EXPECT_LE(across[0].Wss, crept.Wss * (1 + 1e-12));
    EXPECT_LE(across[0].Wss, across[1].Wss);
    const int merging = c.MergingSecond ? 3 : 1;
    for (std::size_t k = 0; k < across.size(); ++k) {
      const DoubleParams& p = across[k].Params;
      EXPECT_LE(std::fabs(p[merging]),
                kBounds[k] * Highest(ws) * 1.01);  // the refit moves D a little
      EXPECT_NEAR(p[merging + 1] / p[5], 1, 0.05);
      for (int j : {2, 4, 5}) EXPECT_GT(p[j], 0);
    }
  }
}

// Well apart rates: the same curve in other coordinates, so the fit ends at the ordinary
// optimum, its terms in their order.
TEST(MergingAbsorptionFit, EndsAtAnInteriorOptimumAsTheOrdinaryFit) {
  const FitWorkspace ws = Profile([](double t) {
    return 8 * std::exp(-0.9 * t) + 2 * std::exp(-0.1 * t) - 10 * std::exp(-2.5 * t);
  });
  const DoubleFit optimum =
      FitInDouble(ws, 9, ParamArray{0, 8, 0.9f, 2, 0.1f, 2.5f}, {.IterationLimit = 400});
  ASSERT_TRUE(optimum.Ok);
  ASSERT_LT(optimum.Iterations, 400);
  const DoubleFit from =
      FitInDouble(ws, 9, ParamArray{0, 6, 0.7f, 3, 0.15f, 2}, {.IterationLimit = 2});
  const std::vector<DoubleFit> across = FitAcrossMergingAbsorption(ws, from, kBounds);
  ASSERT_EQ(across.size(), 1u);
  EXPECT_NEAR(across[0].Wss, optimum.Wss, 1e-9 * optimum.Wss);
  for (int j = 1; j <= 5; ++j)
    EXPECT_NEAR(across[0].Params[j], optimum.Params[j], 1e-3 * std::fabs(optimum.Params[j]));
}

TEST(MergingAbsorptionFit, OnlyModelNine) {
  const FitWorkspace ws =
      Profile([](double t) { return 10 * (std::exp(-0.2 * t) - std::exp(-1.5 * t)); });
  const DoubleFit seven = FitInDouble(ws, 7, ParamArray{0, 10, 0.2f, 1.5f}, {.IterationLimit = 20});
  ASSERT_TRUE(seven.Ok);
  EXPECT_TRUE(FitAcrossMergingAbsorption(ws, seven, kBounds).empty());
}

}  // namespace
}  // namespace felk
