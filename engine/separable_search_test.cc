#include "engine/separable_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/best_fit.h"
#include "engine/engine_test_util.h"
#include "engine/judge_fit.h"
#include "engine/model_domain.h"
#include "engine/objective.h"
#include "engine/projected_fit.h"

namespace felk {
namespace {

using testing::MakeCurve;

FitWorkspace Curve(int model, int route, const std::vector<float>& times,
                   const std::vector<float>& concentrations, int weight) {
  FitWorkspace ws;
  ws.RouteCode = route;
  for (std::size_t i = 0; i < times.size(); ++i) {
    ws.Times[i + 1] = times[i];
    ws.Concentrations[i + 1] = concentrations[i];
  }
  ws.PairCount = static_cast<int>(times.size());
  SelectModel(ws, model);
  ws.WeightCode = weight;
  return ws;
}

// An oral curve with lag 0.3 h whose first sample, at time 0, reads 0.15: the best lag time
// lies after that sample, and the one-compartment model with lag is found there.
TEST(SeparableSearch, LagFoundAfterANonZeroFirstConcentration) {
  FitWorkspace truth = MakeCurve({6, 2, {10, 0.2f, 2, 0.3f}, {0, 0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12, 24}});
  truth.Concentrations[1] = 0.15f;
  for (int weight : {0, 1, 2}) {
    SCOPED_TRACE(weight);
    FitWorkspace ws = truth;
    ws.WeightCode = weight;
    ASSERT_TRUE(FitModelToCurve(ws));
    EXPECT_EQ(ws.ModelNo, 6);
    EXPECT_NEAR(ws.Params[4], 0.3, 0.02);
    EXPECT_NEAR(ws.Params[2], 0.2, 0.01);
  }
}

// A two-compartment curve with lag whose fast terms cancel after the lag time but rise, before
// it, to the concentration measured at time 0. A curve above 0 before its lag time lies outside
// the domain: the stored fit keeps none, and still comes no higher than the same curve fitted
// without lag (the model with lag at lag time 0).
TEST(SeparableSearch, ThreeTermLagCurveThatRisesBeforeItsLagTime) {
  FitWorkspace ws = MakeCurve({8, 2, {1.147f, 46.97f, 2.879f, 0.0832f, 35.86f, 0.112f},
                               {0, 0.75f, 1, 1.25f, 2, 3, 5, 8, 11, 12, 24}});
  ASSERT_GT(ws.Concentrations[1], 0.1f);
  ws.WeightCode = 2;
  FitWorkspace without_lag = ws;
  without_lag.ModelNo = 9;
  without_lag.ParamCount = 5;
  ASSERT_TRUE(FitModelToCurve(ws));
  ASSERT_TRUE(FitModelToCurve(without_lag));
  EXPECT_EQ(ws.ModelNo, 8);
  EXPECT_TRUE(InModelDomain(ws, 8, ws.Params));
  EXPECT_FALSE(InModelDomain(ws, 8, std::array<float, 7>{0, 1.147f, 46.97f, 2.879f, 0.0832f, 35.86f, 0.112f}));
  EXPECT_LE(ws.Wss, without_lag.Wss * 1.001f);
}

// The Wss, in long double, of the weighted least-squares fit of ws's data by the given curves
// with free coefficients (one or two curves); infinite where they are (nearly) dependent, and
// with `positive` also where the one coefficient comes out negative.
using CurveOf = std::function<long double(double t)>;
long double LinearFitWss(const FitWorkspace& ws, const std::vector<CurveOf>& curves, bool positive = false) {
  long double g[2][2] = {}, h[2] = {}, data = 0;
  const std::size_t m = curves.size();
  for (int i = 1; i <= ws.PairCount; ++i) {
    const long double w = ws.Weights[i], c = ws.Concentrations[i];
    long double v[2] = {curves[0](ws.Times[i]), m > 1 ? curves[1](ws.Times[i]) : 0};
    data += w * c * c;
    for (std::size_t r = 0; r < m; ++r) {
      h[r] += w * v[r] * c;
      for (std::size_t s = 0; s < m; ++s) g[r][s] += w * v[r] * v[s];
    }
  }
  if (m == 1) return g[0][0] > 0 && (!positive || h[0] > 0) ? data - h[0] * h[0] / g[0][0] : HUGE_VALL;
  const long double det = g[0][0] * g[1][1] - g[0][1] * g[0][1];
  if (!(det > 1e-9L * g[0][0] * g[1][1])) return HUGE_VALL;
  return data - (g[1][1] * h[0] * h[0] - 2 * g[0][1] * h[0] * h[1] + g[0][0] * h[1] * h[1]) / det;
}

CurveOf Exponential(double rate) {
  return [rate](double t) { return std::exp(-static_cast<long double>(rate) * t); };
}
CurveOf Absorbed(double rate, double ka) {
  return [rate, ka](double t) { return std::exp(-static_cast<long double>(rate) * t) - std::exp(-static_cast<long double>(ka) * t); };
}
CurveOf Timed(double rate) {
  return [rate](double t) { return t * std::exp(-static_cast<long double>(rate) * t); };
}

// Every grid point, solved here without any shortcut: the best start of the search is the best
// grid point (a pre-check or a ceiling that dropped it would show). Models 2, 7 and 9 on curves
// with scatter; the merged fits of model 9 count as grid points too.
TEST(SeparableSearch, BestStartIsTheBestGridPoint) {
  struct Case {
    int model, route;
    std::vector<float> params;
  };
  const std::vector<float> times = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12, 16, 24};
  const std::vector<Case> cases = {
      {2, 0, {8, 1.2f, 2, 0.15f}},
      {7, 2, {10, 0.2f, 1.5f}},
      {9, 2, {8, 1.2f, 2, 0.15f, 3}},
      {9, 2, {1, 3, 4, 0.1f, 0.8f}},  // distribution faster than absorption
  };
  constexpr float kScatter[] = {0.03f, -0.04f, 0.02f, 0.05f, -0.03f, -0.02f, 0.04f, -0.05f, 0.02f, -0.03f, 0.04f, 0.01f};
  for (const Case& c : cases) {
    for (int weight : {0, 2}) {
      SCOPED_TRACE(::testing::Message() << "model " << c.model << " weight " << weight);
      FitWorkspace ws = MakeCurve({c.model, c.route, c.params, times});
      for (int i = 1; i <= ws.PairCount; ++i) ws.Concentrations[i] *= 1 + kScatter[i - 1];
      ws.WeightCode = weight;
      SetWeights(ws);
      // The grid as the search lays it out.
      const double slowest = 0.1 / ws.Times[ws.PairCount], fastest = 100 / ws.Times[1];
      const int n = std::clamp(static_cast<int>(std::ceil(std::log2(fastest / slowest))) + 1, 3, 24);
      std::vector<double> rates;
      for (int g = 0; g < n; ++g) rates.push_back(slowest * std::ldexp(1.0, g));
      long double best = HUGE_VALL;
      for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
          if (c.model == 2) best = std::min(best, LinearFitWss(ws, {Exponential(rates[a]), Exponential(rates[b])}));
          if (c.model == 7) best = std::min(best, LinearFitWss(ws, {Absorbed(rates[a], rates[b])}, true));
          if (c.model != 9) continue;
          for (int k = 0; k < n; ++k)
            if (k != a && k != b)
              best = std::min(best, LinearFitWss(ws, {Absorbed(rates[a], rates[k]), Absorbed(rates[b], rates[k])}));
        }
        for (int k = 0; k < n && c.model == 9; ++k)
          if (k != a) best = std::min(best, LinearFitWss(ws, {Absorbed(rates[a], rates[k]), Timed(rates[a])}));
      }
      const std::vector<ParamArray> starts = SeparableStarts(ws, c.model, 3);
      ASSERT_FALSE(starts.empty());
      const ParamArray& p = starts[0];
      long double found = 0;
      if (c.model == 2) found = LinearFitWss(ws, {Exponential(p[4]), Exponential(p[2])});
      if (c.model == 7) found = LinearFitWss(ws, {Absorbed(p[2], p[3])}, true);
      if (c.model == 9) {
        const bool merged = std::fabs(p[2] / p[4] - 1.05f) < 1e-4f;
        found = merged ? LinearFitWss(ws, {Absorbed(p[4], p[5]), Timed(p[4])})
                       : LinearFitWss(ws, {Absorbed(p[4], p[5]), Absorbed(p[2], p[5])});
      }
      ASSERT_LT(best, HUGE_VALL);
      EXPECT_LE(found, best * (1 + 1e-5L));
    }
  }
}

// Each larger model holds its smaller one; fitted to the same data it never ends above it, so no
// F value comes out negative. The curves include one whose best two-compartment fit has a term
// that decays before the second sample.
TEST(SeparableSearch, LargerModelNeverAboveTheNestedSmallerOne) {
  struct Pair {
    int smaller, larger;
  };
  const FitWorkspace iv = Curve(1, 0, {0.083f, 0.25f, 0.75f, 1.5f, 3, 5, 10, 24, 48},
                                {3.43f, 2.297f, 2.869f, 2.439f, 1.672f, 1.964f, 1.41f, 0.3356f, 0.07067f}, 0);
  const FitWorkspace oral = Curve(7, 2, {0.5f, 0.75f, 1.25f, 1.5f, 2, 3, 4, 6, 8, 10, 16, 24},
                                  {0.5216f, 0.9118f, 1.345f, 1.43f, 1.441f, 1.927f, 2.49f, 3.286f, 2.811f, 3.26f, 2.159f, 1.692f}, 0);
  for (int weight : {0, 1, 2}) {
    for (const Pair& pair : {Pair{1, 2}, Pair{2, 3}, Pair{7, 9}, Pair{7, 6}, Pair{6, 8}}) {
      SCOPED_TRACE(::testing::Message() << "weight " << weight << " model " << pair.larger);
      FitWorkspace small = pair.smaller <= 3 ? iv : oral, large = small;
      small.WeightCode = large.WeightCode = weight;
      SelectModel(small, pair.smaller);
      SelectModel(large, pair.larger);
      ASSERT_TRUE(FitModelToCurve(small));
      ASSERT_TRUE(FitModelToCurve(large));
      EXPECT_LE(large.Wss, small.Wss * (1 + 1e-5f));
      EXPECT_TRUE(InModelDomain(large.ModelNo, large.Params));
    }
  }
}

// Stored fits stay inside the domain: every rate above 0, lag time >= 0. These curves drive a
// rate of the free fit below 0 (a slow terminal phase that the scatter bends upward, a lag
// before time 0).
TEST(SeparableSearch, StoredFitsStayInTheDomain) {
  struct Case {
    FitWorkspace ws;
  };
  std::vector<FitWorkspace> cases = {
      Curve(2, 0, {0.083f, 0.25f, 0.75f, 1.5f, 3, 5, 10, 24, 48},
            {3.43f, 2.297f, 2.869f, 2.439f, 1.672f, 1.964f, 1.41f, 0.3356f, 0.07067f}, 2),
      Curve(6, 2, {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12}, {1.9f, 2.9f, 3.6f, 3.5f, 3.3f, 2.8f, 2.4f, 1.7f, 1.25f, 0.65f}, 0),
      Curve(3, 0, {0.25f, 0.5f, 1, 2, 4, 6, 8, 12, 24}, {9.1f, 7.2f, 5.6f, 4.1f, 3.3f, 2.9f, 2.8f, 2.9f, 3.0f}, 0),
  };
  for (FitWorkspace& ws : cases) {
    SCOPED_TRACE(ws.ModelNo);
    const int model = ws.ModelNo;
    ASSERT_TRUE(FitModelToCurve(ws));
    EXPECT_TRUE(ws.ModelNo == model || ws.ModelNo == model + 1);
    for (int j = 1; j <= ws.ParamCount; ++j) EXPECT_TRUE(std::isfinite(ws.Params[j]));
    EXPECT_TRUE(InModelDomain(ws.ModelNo, ws.Params))
        << ws.Params[1] << " " << ws.Params[2] << " " << ws.Params[3] << " " << ws.Params[4] << " "
        << ws.Params[5] << " " << ws.Params[6];
  }
}

// A curve that falls from its first sample holds no absorption phase: the infimum of model 7
// lies at ka -> infinity. The stored fit stays finite and in the domain, within 1 % of the
// one-exponential curve's Wss, and its verdict names the limit.
TEST(SeparableSearch, LimitCaseStoredInDomainWithItsVerdict) {
  FitWorkspace ws = MakeCurve({1, 0, {10, 0.3f}, {0.5f, 1, 2, 3, 4, 6, 8, 12, 24}});
  const float scatter[] = {0.03f, -0.02f, 0.01f, -0.03f, 0.02f, 0.01f, -0.02f, 0.03f, -0.01f};
  for (int i = 1; i <= ws.PairCount; ++i) ws.Concentrations[i] *= 1 + scatter[i - 1];
  ws.RouteCode = 2;
  FitWorkspace one = ws;
  SelectModel(one, 1);
  ASSERT_TRUE(FitModelToCurve(one));
  SelectModel(ws, 7);
  ASSERT_TRUE(FitModelToCurve(ws));
  EXPECT_EQ(ws.ModelNo, 7);
  EXPECT_TRUE(InModelDomain(7, ws.Params));
  EXPECT_LE(ws.Wss, one.Wss * 1.01f);
  const FitVerdict verdict = JudgeFit(ws, false);
  bool named = false;
  for (const std::string& r : verdict.Reasons)
    named = named || r.find("ka runs to infinity: the data hold no absorption phase") != std::string::npos;
  EXPECT_TRUE(named) << (verdict.Reasons.empty() ? "" : verdict.Reasons[0]);
}

// An oral curve with scatter whose best two-compartment fit lies where two rates merge: the fit
// comes within 0.1 % of the best point known (Wss 0.1213173 with weight 1/C^2, from a
// reference fit in long double), inside the domain.
TEST(SeparableSearch, MergingRatesFollowedToTheirLimit) {
  FitWorkspace ws = Curve(9, 2, {0.25f, 0.5f, 0.75f, 1.25f, 1.5f, 2.5f, 3, 5, 6, 10, 12, 24},
                          {0.3342f, 0.7631f, 0.7645f, 1.187f, 1.025f, 1.379f, 1.305f, 1.202f, 1.023f,
                           0.7508f, 0.9667f, 0.8096f}, 2);
  ASSERT_TRUE(FitModelToCurve(ws));
  EXPECT_EQ(ws.ModelNo, 9);
  EXPECT_TRUE(InModelDomain(9, ws.Params));
  EXPECT_LE(ws.Wss, 0.1213173 * 1.001);
}

// Over the rates alone, from rates a factor 3 off, the fit reaches the exact curve of each
// family: a sum, an infusion, absorption with lag and two compartments; the coefficients come
// from the solve and the rates stay positive.
TEST(ProjectedFit, ReachesExactCurvesFromRatesFarOff) {
  struct Case {
    testing::CurveSetup Truth;
    std::array<float, 7> Start;
  };
  const std::vector<float> times = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12, 24, 36};
  const std::vector<Case> cases = {
      {{2, 0, {10, 1.2f, 3, 0.1f}, times}, {0, 1, 3.6f, 1, 0.033f}},
      {{5, 1, {10, 1.2f, 3, 0.1f}, times, 0, 1.0f}, {0, 1, 3.6f, 1, 0.3f}},
      {{6, 2, {10, 0.2f, 2, 0.3f}, times}, {0, 1, 0.6f, 0.7f, 0}},
      {{9, 2, {8, 0.9f, 2, 0.08f, 3}, times}, {0, 1, 0.3f, 1, 0.027f, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Truth.ModelNo);
    FitWorkspace ws = MakeCurve(c.Truth);
    ws.WeightCode = 0;
    SetWeights(ws);
    const DoubleFit fit = FitProjected(ws, c.Truth.ModelNo, c.Start);
    ASSERT_TRUE(fit.Ok);
    EXPECT_LT(fit.Wss, 1e-7);
    EXPECT_TRUE(InModelDomain(c.Truth.ModelNo, fit.Params));
    for (int j = 1; j <= fit.ParamCount; ++j)
      EXPECT_NEAR(fit.Params[j], c.Truth.Params[j - 1], 1e-3 * std::fabs(c.Truth.Params[j - 1])) << j;
  }
}

// Three terms whose first two share one rate, C e^(-r t) + D t e^(-r t) + E e^(-s t): the merged
// fit reaches the curve from rates far off, and the model's point it gives (two rates 1 %
// apart) comes close to it as well.
TEST(ProjectedFit, MergedRatesReachTheirLimitCurve) {
  FitWorkspace ws;
  ws.RouteCode = 0;
  const std::vector<float> times = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12, 24, 36};
  for (std::size_t i = 0; i < times.size(); ++i) {
    const double t = times[i];
    ws.Times[i + 1] = times[i];
    ws.Concentrations[i + 1] = static_cast<float>(6 * std::exp(-1.5 * t) + 4 * t * std::exp(-1.5 * t) +
                                                  2 * std::exp(-0.1 * t));
  }
  ws.PairCount = static_cast<int>(times.size());
  SelectModel(ws, 3);
  ws.WeightCode = 0;
  SetWeights(ws);
  const DoubleFit merged = FitProjectedMerged(ws, 3, {0, 1, 4, 1, 0.6f, 1, 0.03f});
  ASSERT_TRUE(merged.Ok);
  EXPECT_LT(merged.Wss, 1e-8);
  EXPECT_NEAR(merged.Params[4], 1.5, 1e-3);
  EXPECT_NEAR(merged.Params[6], 0.1, 1e-4);
  EXPECT_TRUE(InModelDomain(3, merged.Params));
  ws.Params = ToFloatParams(merged.Params);
  ASSERT_TRUE(EvaluateFit(ws));
  EXPECT_LT(ws.Wss, 1e-3);
}

}  // namespace
}  // namespace felk
