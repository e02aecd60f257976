// Time per peak search of an oral two-compartment curve whose observation times are stretched
// from hours to 1e7 hours (the argument is the last time). Target: the same few microseconds at
// every scale, where a walk along the 0.01 grid took about a minute at 1e7 hours.
#include <benchmark/benchmark.h>

#include "pk/peak_search.h"

namespace felk {
namespace {

void BM_PeakSearch(benchmark::State& state) {
  const float last = static_cast<float>(state.range(0));
  const float scale = last / 24;
  ResultsRecord record;
  record.ModelNo = 9;
  record.ParamCount = 5;
  const float params[] = {10, 0.8f / scale, 2, 0.1f / scale, 2.5f / scale};
  for (int k = 0; k < 5; ++k) record.Params[k] = params[k];
  CtRecord data;
  data.Dose = 100;
  const float hours[] = {0.25f, 0.5f, 1, 2, 4, 6, 8, 12, 24, 24};
  data.PairCount = 10;
  for (int i = 0; i < data.PairCount; ++i) data.Times[i] = hours[i] * scale;
  for (auto _ : state) benchmark::DoNotOptimize(FindCurvePeak(record, data));
}
BENCHMARK(BM_PeakSearch)->Arg(24)->Arg(2400)->Arg(240000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace felk
