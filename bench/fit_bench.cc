// Time per Marquardt fit from the automatic estimates, per subject of the batch computation
// (estimates, starts, fitter, double-precision finish, statistics), per subject of its
// specified part alone (estimates, fitter, statistics, moments), and per group of the
// automatic computation (nonlinearity test, the three models with the three weights, moments).
// Targets on one core: a linear fit under 50 microseconds, a Michaelis-Menten fit under 2 ms; the
// whole batch run of felktool compute (bench/batch_bench.sh) at most 30 microseconds per subject
// for model 9 and 20 on average over models 2, 6 and 9.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_subjects.h"
#include "compute/fit_sequence.h"
#include "engine/curve_stripping.h"
#include "codes/study_codes.h"
#include "engine/fit_statistics.h"
#include "engine/fitters.h"
#include "engine/initial_estimate.h"
#include "engine/michaelis_menten.h"
#include "engine/mm_estimate.h"
#include "engine/models.h"
#include "engine/moments.h"
#include "engine/objective.h"

namespace felk {
namespace {

using bench::Study;
using bench::StudyData;
using bench::kModel2;
using bench::kModel3;
using bench::kModel6;
using bench::kModel9;
using bench::kModel10;
using bench::kModel9Oral;

// The workspace ready for the fit: automatic estimates, weights, first evaluation.
FitWorkspace Prepared(const Study& s) {
  FitWorkspace ws = StudyData(s);
  if (ws.NonlinearKinetics) {
    ApplyMmEstimate(MmEstimate(ws), ws);
  } else {
    EstimateInitialValues(ws, {.AutomaticRules = true});
  }
  ws.ConvergentPrecision = 0.001f;
  SetWeights(ws);
  EvaluateFit(ws);
  return ws;
}

void BM_MarquardtFit(benchmark::State& state, const Study& study) {
  const FitWorkspace start = Prepared(study);
  for (auto _ : state) {
    FitWorkspace ws = start;
    const FitResult result = MarquardtFit(ws);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(ws.Wss);
  }
}
BENCHMARK_CAPTURE(BM_MarquardtFit, model2_12_points, kModel2);
BENCHMARK_CAPTURE(BM_MarquardtFit, model3_24_points, kModel3);
BENCHMARK_CAPTURE(BM_MarquardtFit, model9_15_points, kModel9);
BENCHMARK_CAPTURE(BM_MarquardtFit, model10_12_points, kModel10);

// The Simplex fitter as the batch computation runs it when the Marquardt fitter gives up.
void BM_SimplexFit(benchmark::State& state, const Study& study) {
  const FitWorkspace start = Prepared(study);
  FitOptions simplex;
  simplex.ResetPrecisionOnEntry = true;
  simplex.RaisePrecisionAt100And200 = true;
  for (auto _ : state) {
    FitWorkspace ws = start;
    const FitResult result = SimplexFit(ws, simplex);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(ws.Wss);
  }
}
BENCHMARK_CAPTURE(BM_SimplexFit, model2_12_points, kModel2);
BENCHMARK_CAPTURE(BM_SimplexFit, model9_15_points, kModel9);

void BM_InitialEstimate(benchmark::State& state, const Study& study) {
  const FitWorkspace data = StudyData(study);
  for (auto _ : state) {
    FitWorkspace ws = data;
    const InitialEstimate est = EstimateInitialValues(ws, {.AutomaticRules = true});
    benchmark::DoNotOptimize(est);
  }
}
BENCHMARK_CAPTURE(BM_InitialEstimate, model2_12_points, kModel2);
BENCHMARK_CAPTURE(BM_InitialEstimate, model6_12_points, kModel6);
BENCHMARK_CAPTURE(BM_InitialEstimate, model3_24_points, kModel3);
BENCHMARK_CAPTURE(BM_InitialEstimate, model9_15_points, kModel9);
BENCHMARK_CAPTURE(BM_InitialEstimate, model9_oral_12_points, kModel9Oral);

// The Simplex fitter's options where the Marquardt fitter (with `marquardt`) gave up: from the
// initial values, the precision raised at iterations 100 and 200.
FitOptions SimplexAfterMarquardt(FitOptions marquardt, const ParamArray& saved) {
  marquardt.ResetPrecisionOnEntry = true;
  marquardt.ReloadSavedEstimates = true;
  marquardt.SavedEstimates = saved;
  marquardt.RaisePrecisionAt100And200 = true;
  return marquardt;
}

// One batch subject up to its fit, as the batch program takes it: the automatic estimates, the
// weights, the first evaluation. `saved` takes the initial values. False where the estimate or
// the evaluation fails.
bool ReadyForTheFit(FitWorkspace& ws, int model, ParamArray& saved, InitialEstimate& est) {
  ws.ModelNo = model;
  ws.ParamCount = ModelParamCount(model, ws.RouteCode);
  est = EstimateInitialValues(ws, {.AutomaticRules = true});
  if (est.Failed()) return false;
  saved = ws.Params;
  SetWeights(ws);
  if (!compute::FirstEvaluation(ws)) return false;
  ws.IterationCount = 0;
  ws.ConvergentPrecision = 0.001f;
  return true;
}

// One subject of the batch computation with weight 1/C, as felkbat computes it without its
// screens: the automatic estimates with their rules, the first evaluation, the Marquardt fitter
// (the Simplex fitter where it gives up), the further starts and the double-precision finish,
// and the statistics.
// before_us: the same subject on the development machine before the start search and the
// finish came in (commit d4e52d5), printed beside the figure as a counter.
void BM_BatchSubject(benchmark::State& state, const Study& study, double before_us) {
  const FitWorkspace data = StudyData(study);
  FitProgress silent;
  int fits_finished = 0;
  for (auto _ : state) {
    FitWorkspace ws = data;
    ParamArray saved{};
    InitialEstimate est;
    if (!ReadyForTheFit(ws, study.model, saved, est)) continue;
    const compute::FitRun run = compute::FitMarquardtThenSimplex(
        ws, compute::ProgramVariant::Batch, silent, saved,
        StrippingEstimatesOf(est.BestTerms.Terms), study.model);
    if (run.Ok) ++fits_finished;
    benchmark::DoNotOptimize(ws.Wss);
  }
  state.counters["finished"] = benchmark::Counter(fits_finished, benchmark::Counter::kAvgIterations);
  state.counters["before_us"] = before_us;
}
BENCHMARK_CAPTURE(BM_BatchSubject, model2_12_points, kModel2, 7.7);
BENCHMARK_CAPTURE(BM_BatchSubject, model6_12_points, kModel6, 19.5);
BENCHMARK_CAPTURE(BM_BatchSubject, model9_15_points, kModel9, 81.2);

// The specified part of one batch subject, without the double-precision finish: the automatic
// estimates, the first evaluation, the Marquardt fitter as the batch program runs it (the
// Simplex fitter from the initial values where it gives up), the statistics and the moments.
void BM_SpecifiedPath(benchmark::State& state, const Study& study) {
  const FitWorkspace data = StudyData(study);
  int fits_finished = 0;
  for (auto _ : state) {
    FitWorkspace ws = data;
    ParamArray saved{};
    InitialEstimate est;
    if (!ReadyForTheFit(ws, study.model, saved, est)) continue;
    FitOptions marquardt;
    marquardt.RelaxWhileAtMostTenth = true;
    FitResult result = MarquardtFit(ws, marquardt);
    if (!result.Finished()) result = SimplexFit(ws, SimplexAfterMarquardt(FitOptions{}, saved));
    if (result.Finished() && FitStatistics(ws) == FitOutcome::Finished) ++fits_finished;
    benchmark::DoNotOptimize(StatisticalMoments(ws));
  }
  state.counters["finished"] = benchmark::Counter(fits_finished, benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_SpecifiedPath, model2_12_points, kModel2);
BENCHMARK_CAPTURE(BM_SpecifiedPath, model6_12_points, kModel6);
BENCHMARK_CAPTURE(BM_SpecifiedPath, model9_15_points, kModel9);
BENCHMARK_CAPTURE(BM_SpecifiedPath, model9_oral_12_points, kModel9Oral);

// One group of the automatic computation, route 0: the test for Michaelis-Menten kinetics, the
// models 1, 2, 3 with the weights 1, 1/C, 1/C^2 (Marquardt, the Simplex fitter where it gives
// up), and the moments.
void BM_AutoGroup(benchmark::State& state) {
  const FitWorkspace data = StudyData(kModel2);
  int fits_finished = 0;
  for (auto _ : state) {
    FitWorkspace group = data;
    benchmark::DoNotOptimize(NonlinearityTest(group));
    for (int model = 1; model <= 3; ++model) {
      for (int weight = 0; weight <= 2; ++weight) {
        FitWorkspace ws = group;
        ws.ModelNo = model;
        ws.ParamCount = ModelParamCount(model, ws.RouteCode);
        ws.WeightCode = weight;
        const InitialEstimate est = EstimateInitialValues(ws, {.AutomaticRules = true});
        if (est.Failed()) continue;
        const ParamArray saved = ws.Params;
        ws.ConvergentPrecision = 0.001f;
        ws.IterationCount = 0;
        ws.OverflowFlag = false;
        SetWeights(ws);
        if (!EvaluateFit(ws)) continue;
        FitOptions marquardt;
        marquardt.SwitchToModelWithoutLag = true;
        marquardt.StrippingEstimates = StrippingEstimatesOf(est.BestTerms.Terms);
        FitResult result = MarquardtFit(ws, marquardt);
        if (!result.Finished()) result = SimplexFit(ws, SimplexAfterMarquardt(marquardt, saved));
        if (result.Finished() && FitStatistics(ws) == FitOutcome::Finished) ++fits_finished;
      }
    }
    benchmark::DoNotOptimize(StatisticalMoments(group));
  }
  state.counters["fits_per_group"] =
      benchmark::Counter(fits_finished, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AutoGroup);

}  // namespace
}  // namespace felk

BENCHMARK_MAIN();
