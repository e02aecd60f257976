// The pieces of the batch finish on the curves of the batch-subject benchmark (models 2, 6
// and 9, weight 1/C): the separable grid search, a projected fit's first look from each of
// its starts, and a double-precision fit from each start with the exploration's options. The
// counters give the starts and the iterations per run; time per start is the figure to read.
#include <benchmark/benchmark.h>

#include <vector>

#include "codes/study_codes.h"
#include "engine/double_finish.h"
#include "engine/models.h"
#include "engine/objective.h"
#include "engine/projected_fit.h"
#include "engine/separable_search.h"

namespace felk {
namespace {

struct Design {
  int model;
  int route;
  ParamArray params;
  std::vector<float> times;
};

// The designs of fit_bench.cc's batch subjects, with the same scatter.
const std::vector<float> kTimes12 = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 10, 12, 16};
const Design kModel2 = {2, 0, {0, 8, 1.2f, 2, 0.15f}, kTimes12};
const Design kModel6 = {6, 2, {0, 10, 0.2f, 1.5f, 0.4f}, kTimes12};
const Design kModel9 = {9, 2, {0, 6, 0.8f, 2, 0.1f, 3},
                        {0.5f, 0.75f, 1, 1.5f, 2, 2.5f, 3, 4, 5, 6, 8, 10, 12, 16, 24}};
constexpr float kScatter[] = {0.02f,  -0.03f, 0.01f,  0.04f, -0.02f, -0.01f, 0.03f, -0.04f,
                              0.015f, -0.025f, 0.035f, 0.0f,  -0.015f, 0.025f, -0.035f};

FitWorkspace Curve(const Design& d) {
  FitWorkspace ws;
  ws.ModelNo = d.model;
  ws.RouteCode = d.route;
  ws.ParamCount = ModelParamCount(d.model, d.route);
  ws.Dose = 100;
  ws.PairCount = static_cast<int>(d.times.size());
  ws.Params = d.params;
  for (int i = 1; i <= ws.PairCount; ++i) {
    ws.Times[i] = d.times[static_cast<std::size_t>(i - 1)];
    ws.Concentrations[i] = ModelConcentration(ws, ws.Times[i]) *
                           (1 + kScatter[static_cast<std::size_t>(i - 1) % std::size(kScatter)]);
  }
  ws.Params = {};
  ws.WeightCode = 1;
  SetWeights(ws);
  return ws;
}

// The five best distinct grid points, as the finish asks for models 6 and 9.
constexpr int kStarts = 5;

void BM_SeparableStarts(benchmark::State& state, const Design& d) {
  const FitWorkspace ws = Curve(d);
  for (auto _ : state) benchmark::DoNotOptimize(SeparableStarts(ws, d.model, kStarts));
}
BENCHMARK_CAPTURE(BM_SeparableStarts, model2, kModel2);
BENCHMARK_CAPTURE(BM_SeparableStarts, model6, kModel6);
BENCHMARK_CAPTURE(BM_SeparableStarts, model9, kModel9);

// Four iterations from each start, the finish's first look.
void BM_ProjectedFirstLooks(benchmark::State& state, const Design& d) {
  const FitWorkspace ws = Curve(d);
  const std::vector<ParamArray> starts = SeparableStarts(ws, d.model, kStarts);
  for (auto _ : state)
    for (const ParamArray& start : starts)
      benchmark::DoNotOptimize(FitProjected(ws, d.model, start, 4));
  state.counters["starts"] = static_cast<double>(starts.size());
}
BENCHMARK_CAPTURE(BM_ProjectedFirstLooks, model6, kModel6);
BENCHMARK_CAPTURE(BM_ProjectedFirstLooks, model9, kModel9);

// Each start fitted with the exploration's options (up to 60 iterations).
void BM_DoubleFits(benchmark::State& state, const Design& d) {
  const FitWorkspace ws = Curve(d);
  const std::vector<ParamArray> starts = SeparableStarts(ws, d.model, kStarts);
  long iterations = 0;
  for (auto _ : state) {
    for (const ParamArray& start : starts) {
      const DoubleFit fit =
          FitInDouble(ws, d.model, start, {.RelativeWssTolerance = 1e-8, .IterationLimit = 60});
      iterations += fit.Iterations;
      benchmark::DoNotOptimize(fit);
    }
  }
  state.counters["starts"] = static_cast<double>(starts.size());
  state.counters["iterations"] =
      benchmark::Counter(static_cast<double>(iterations), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_DoubleFits, model2, kModel2);
BENCHMARK_CAPTURE(BM_DoubleFits, model6, kModel6);
BENCHMARK_CAPTURE(BM_DoubleFits, model9, kModel9);

}  // namespace
}  // namespace felk
