#include "compute/fit_sequence.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/curve_stripping.h"
#include "engine/initial_estimate.h"
#include "engine/models.h"
#include "engine/objective.h"

namespace felk::compute {
namespace {

// Notes what the fitters report, and the model and parameters the Simplex fitter starts from.
class FallbackRecorder : public FitProgress {
 public:
  explicit FallbackRecorder(const FitWorkspace& ws) : ws_(ws) {}

  void OnTitle(FitterKind fitter) override {
    if (fitter != FitterKind::Simplex || simplex_started) return;
    simplex_started = true;
    simplex_model = ws_.ModelNo;
    simplex_param_count = ws_.ParamCount;
    simplex_params = ws_.Params;
  }
  void OnModelSwitch(const FitWorkspace& /*ws*/) override {
    if (!simplex_started) marquardt_switched = true;
  }

  bool marquardt_switched = false;
  bool simplex_started = false;
  int simplex_model = 0;
  int simplex_param_count = 0;
  ParamArray simplex_params{};

 private:
  const FitWorkspace& ws_;
};

// Extravascular mean curves on which the automatic Marquardt fit ends with a negative lag time,
// switches to the model without lag and then gives up. The Simplex fitter takes over the whole
// fit: it starts from the model with lag and the values saved for it, not from the model the
// Marquardt fitter had switched to.
TEST(FitSequence, SimplexAfterAFailedSwitchStartsFromTheModelWithLag) {
  struct Case {
    int model;
    int weight_code;
    std::vector<float> c;
  };
  const Case cases[] = {
      {8, 1, {0.96391809f, 1.07652354f, 1.71950674f, 1.47559977f, 1.51501727f, 1.11810875f,
              0.801062882f, 0.840292692f, 0.600646794f, 0.239725471f}},
      {6, 2, {0.998225391f, 1.00266886f, 1.46758318f, 1.15092802f, 0.859957039f, 1.1091733f,
              0.665886998f, 0.401833028f, 0.159478441f, 0.0818818286f}},
  };
  const float times[] = {.25f, .5f, 1, 1.5f, 2, 3, 4, 6, 8, 12};
  for (const Case& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model));
    FitWorkspace ws;
    ws.RouteCode = 2;
    ws.Dose = 100;
    ws.PairCount = 10;
    for (int i = 1; i <= 10; ++i) {
      ws.Times[i] = times[i - 1];
      ws.Concentrations[i] = c.c[static_cast<std::size_t>(i - 1)];
    }
    ws.ModelNo = c.model;
    ws.ParamCount = ModelParamCount(c.model, 2);
    ws.WeightCode = c.weight_code;
    EstimateOptions rules;
    rules.AutomaticRules = true;
    const InitialEstimate estimate = EstimateInitialValues(ws, rules);
    ASSERT_FALSE(estimate.Failed());
    ASSERT_EQ(ws.ModelNo, c.model);  // the estimate's lag time is not negative
    const ParamArray saved = ws.Params;
    SetWeights(ws);
    ASSERT_TRUE(FirstEvaluation(ws));
    ws.IterationCount = 0;
    ws.ConvergentPrecision = 0.001f;

    FallbackRecorder recorder(ws);
    const FitRun run = FitMarquardtThenSimplex(ws, ProgramVariant::Automatic, recorder, saved,
                                               StrippingEstimatesOf(estimate.BestTerms.Terms));
    ASSERT_TRUE(recorder.marquardt_switched) << "the curve no longer takes the fallback path";
    ASSERT_TRUE(recorder.simplex_started);
    EXPECT_EQ(recorder.simplex_model, c.model);
    EXPECT_EQ(recorder.simplex_param_count, ModelParamCount(c.model, 2));
    for (int j = 1; j <= recorder.simplex_param_count; ++j) {
      EXPECT_EQ(recorder.simplex_params[j], saved[j]) << "P" << j;
    }
    EXPECT_TRUE(run.Ok);
    // The finish improves the Simplex result: it is stored as a Marquardt result with standard
    // errors.
    EXPECT_EQ(run.AlgorithmCode, 1);
    EXPECT_EQ(ws.LastFitter, FitterKind::Marquardt);
    EXPECT_GT(ws.StdErrors[1], 0);
    // The Simplex fit itself may switch again; the parameter count follows its model.
    EXPECT_TRUE(ws.ModelNo == c.model || ws.ModelNo == c.model + 1) << ws.ModelNo;
    EXPECT_EQ(ws.ParamCount, ModelParamCount(ws.ModelNo, 2));
  }
}

}  // namespace
}  // namespace felk::compute
