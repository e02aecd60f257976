// The pieces of the batch finish on the curves of the batch-subject benchmark (models 2, 6
// and 9, weight 1/C): the separable grid search, a projected fit's first look from each of
// its starts, and a double-precision fit from each start with the exploration's options. The
// counters give the starts and the iterations per run; time per start is the figure to read.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/bench_subjects.h"
#include "codes/study_codes.h"
#include "engine/double_finish.h"
#include "engine/models.h"
#include "engine/objective.h"
#include "engine/projected_fit.h"
#include "engine/separable_search.h"

namespace felk {
namespace {

using Design = bench::Study;
using bench::kModel2;
using bench::kModel6;
using bench::kModel9;

// The batch-subject curve of the design with weight 1/C.
FitWorkspace Curve(const Design& d) {
  FitWorkspace ws = bench::StudyData(d);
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

// The grid search on the subjects of the felktool compute batch over two-compartment oral
// subjects (bench/batch_bench.sh: twelve points up to 24 h, weight 1/C^2, every subject a
// little different), as models 6 and 9. The search runs on the 50 kinds of subject in turn,
// so that the branches it takes are not learnt from one subject repeated.
std::vector<FitWorkspace> OralBatchSubjects() {
  std::vector<FitWorkspace> subjects;
  for (int subject = 0; subject < 50; ++subject) {
    FitWorkspace ws = bench::StudyData(bench::kModel9Oral);
    const float vary = 1 + 0.004f * static_cast<float>(subject);
    const float a = 8, alpha = 1.2f * vary, b = 2, beta = 0.15f / vary, ka = 3 / vary;
    for (int i = 1; i <= ws.PairCount; ++i) {
      const float t = ws.Times[i];
      const float c = a * std::exp(-alpha * t) + b * std::exp(-beta * t) - (a + b) * std::exp(-ka * t);
      ws.Concentrations[i] = c * (1 + 0.06f * std::sin(static_cast<float>(7 * subject + 3 * (i - 1))));
    }
    ws.WeightCode = 2;
    SetWeights(ws);
    subjects.push_back(ws);
  }
  return subjects;
}

void BM_SeparableStartsOralBatch(benchmark::State& state, int model) {
  const std::vector<FitWorkspace> subjects = OralBatchSubjects();
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SeparableStarts(subjects[next], model, kStarts));
    next = (next + 1) % subjects.size();
  }
}
BENCHMARK_CAPTURE(BM_SeparableStartsOralBatch, model6, 6);
BENCHMARK_CAPTURE(BM_SeparableStartsOralBatch, model9, 9);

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
