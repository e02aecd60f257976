#include "engine/judge_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/best_fit.h"
#include "engine/engine_test_util.h"

namespace felk {
namespace {

using testing::MakeCurve;

// Two-exponential i.v. data with a little scatter, fitted by the engine.
FitWorkspace TwoCompartmentFit() {
  FitWorkspace ws = MakeCurve({2, 0, {8, 1.2f, 2, 0.15f}, {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12}});
  const float scatter[] = {0.02f, -0.03f, 0.01f, 0.03f, -0.02f, -0.01f, 0.02f, -0.03f, 0.01f, 0.02f};
  for (int i = 1; i <= ws.PairCount; ++i) ws.Concentrations[i] *= 1 + scatter[i - 1];
  ws.WeightCode = 1;
  EXPECT_TRUE(FitModelToCurve(ws));
  return ws;
}

TEST(JudgeFit, EachReasonInWords) {
  const FitWorkspace fit = TwoCompartmentFit();
  ASSERT_EQ(fit.ModelNo, 2);
  ASSERT_EQ(fit.LastFitter, FitterKind::Marquardt);
  struct Case {
    const char* what;
    std::vector<float> params;  // empty: the fit's own
    float se_of_p1_over_p1;     // 0: the fit's own standard errors
    std::string reason;         // empty: identifiable
  };
  const Case cases[] = {
      {"the fit itself", {}, 0, ""},
      {"merged rates", {5, 0.5f, 5, 0.503f}, 0, "alpha and beta merge: the one-compartment model fits as well"},
      {"a rate at or below 0", {8, 1.2f, 2, -0.01f}, 0, "rate constant beta = -0.01 is not positive"},
      {"a rate that is gone before t(1)", {1, 500, 9, 0.2f}, 0, "rate constant alpha = 500 above 100 / t(1) = 400"},
      {"a term decayed by t(1)", {1, 80, 9, 0.2f}, 0, "alpha runs to infinity: its phase is over before the first sample"},
      {"a term that runs to 0", {8, 1.2f, 0.0005f, 0.15f}, 0, "B runs to 0: the one-compartment model fits as well"},
      {"a large standard error", {}, 1.5f, "coefficient of variation of A 150 % above 100 %"},
      {"worse than one compartment", {9, 0.3f, 0.01f, 3}, 0, "above the Wss"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FitWorkspace ws = fit;
    if (!c.params.empty()) {
      for (int j = 1; j <= 4; ++j) ws.Params[j] = c.params[static_cast<std::size_t>(j - 1)];
      ws.StdErrors = {};
      EvaluateFit(ws);
    }
    if (c.se_of_p1_over_p1 > 0) ws.StdErrors[1] = c.se_of_p1_over_p1 * ws.Params[1];
    const FitVerdict verdict = JudgeFit(ws, true);
    if (c.reason.empty()) {
      EXPECT_TRUE(verdict.Identifiable()) << verdict.Reasons[0];
      continue;
    }
    ASSERT_FALSE(verdict.Identifiable());
    bool found = false;
    for (const std::string& r : verdict.Reasons) found = found || r.find(c.reason) != std::string::npos;
    EXPECT_TRUE(found) << verdict.Reasons[0];
  }
}

// Any model may be fitted to any route's data; a model of another route is named.
TEST(JudgeFit, AModelOfAnotherRoute) {
  FitWorkspace ws = TwoCompartmentFit();
  for (int route : {1, 2}) {
    ws.RouteCode = route;
    const std::vector<std::string> reasons = JudgeFit(ws, true).Reasons;
    ASSERT_FALSE(reasons.empty());
    EXPECT_EQ(reasons.front(), std::string("model 2 is for i.v. injection; the study's route is ") +
                                   (route == 1 ? "i.v. infusion" : "extravascular"));
  }
}

// Without standard errors (a Simplex record) the coefficient of variation is not judged.
TEST(JudgeFit, NoStandardErrorsNoCoefficientOfVariation) {
  FitWorkspace ws = TwoCompartmentFit();
  ws.StdErrors[1] = 10 * ws.Params[1];
  EXPECT_TRUE(JudgeFit(ws, false).Identifiable());
}

// A results record may hold more parameters than its model names (a damaged or hand-made
// file): those are judged as P(j).
TEST(JudgeFit, ParametersBeyondTheModelAreNamedByNumber) {
  FitWorkspace ws = TwoCompartmentFit();
  ws.ParamCount = kMaxParams;
  ws.Params[6] = 1;
  ws.StdErrors[6] = 5;
  const FitVerdict verdict = JudgeFit(ws, true);
  ASSERT_FALSE(verdict.Identifiable());
  EXPECT_EQ(verdict.Reasons.back(), "coefficient of variation of P(6) 500 % above 100 %");
}

}  // namespace
}  // namespace felk
