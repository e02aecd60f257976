// Time to simulate a regimen of a two-compartment oral record (model 9): 14 doses every 12 h,
// curves of 1e4, 1e5 and 9e5 points (the argument). Target: 1e5 points well under 50 ms on
// one core.
#include <benchmark/benchmark.h>

#include "pk/regimen.h"

namespace felk {
namespace {

void BM_RegimenModel9(benchmark::State& state) {
  ResultsRecord record;
  record.RecordNo = 1;
  record.AlgorithmCode = kAlgorithmMarquardt;
  record.ModelNo = 9;
  record.ParamCount = 5;
  const float params[] = {6, 0.9f, 2, 0.12f, 1.8f};
  for (int k = 0; k < 5; ++k) record.Params[k] = params[k];
  CtRecord data;
  data.Dose = 100;
  data.PairCount = 12;
  RegimenRequest request;
  request.Dose = 200;
  request.Tau = 12;
  request.Doses = 14;
  const double until = (request.Doses + 1) * request.Tau;
  request.Step = until / static_cast<double>(state.range(0));
  std::size_t points = 0;
  for (auto _ : state) {
    Regimen regimen;
    benchmark::DoNotOptimize(SimulateRegimen(record, data, request, regimen));
    points = regimen.Points.size();
  }
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_RegimenModel9)->Arg(10000)->Arg(100000)->Arg(900000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace felk
