/*
 * Runs one computation from the first question to the start of a:felk.exe, with a single SpecRun
 * carrying the answers between steps. Moments go straight to RunComputation, while a fit first
 * needs the plot, the model questions and initial values.
 */
#include "specified/specified_computation.h"

#include <span>

#include "compute/specified_computation.h"
#include "engine/models.h"
#include "specified/data_plot.h"
#include "specified/fit_run.h"
#include "specified/specified_run.h"
#include "specified/specified_screen.h"

namespace felk {
namespace specified {

void LoadCurve(SpecRun& run) { LoadSpecifiedCurve(run.record, run.ws); }

namespace {

// The model's parameter count and the start of the integration.
void SetUpModel(FitWorkspace& ws) {
  ws.ParamCount = ModelParamCount(ws.ModelNo, ws.RouteCode);
  // Only a default: keyboard entry for a nonlinear model resets it to 0 unless the route is
  // intravenous.
  ws.InitialAmount = ws.Dose;
}

bool ComputeFit(Platform& p, SpecRun& run) {
  FitWorkspace& ws = run.ws;
  // Points count from 1, so the spans skip element 0.
  DataPlot(p, std::span<const float>(ws.Times.data() + 1, ws.PairCount),
           std::span<const float>(ws.Concentrations.data() + 1, ws.PairCount), PlotLayout::Full);
  AskModel(p, run);
  AskWeight(p, run);
  AskPrecision(p, run);
  // Needs the chosen ModelNo, and must precede GainInitialValues, which reads ParamCount for its
  // prompts and critical-point ranges.
  SetUpModel(ws);
  AskInitialValueMethod(p, run);
  GainInitialValues(p, run);
  return RunComputation(p, run);
}

}  // namespace
}  // namespace specified

int RunSpecifiedComputation(Platform& p) {
  using namespace specified;
  SpecRun run;
  DrawFrame(p);
  AskFileName(p, run);
  AskDataNo(p, run);
  AskStoringRecord(p, run);
  LoadCurve(run);
  AskAlgorithm(p, run);
  if (run.AlgorithmCode == felk::kAlgorithmMoments) {
    // The result is dropped, so the exit status stays 0 even when no record was stored.
    RunComputation(p, run);
  } else {
    ComputeFit(p, run);
  }
  PressAnyKey(p, "Press ANY key to continue", kLightMagenta, true);
  Status started = p.StartProgram("a:felk.exe");
  if (!started) {
    p.Color(kLightRed, kBlue);
    // From column 4, 35 characters end at column 38, the message area's last.
    p.PrintAt(21, 4, started.message.substr(0, 35));
    return 1;
  }
  return 0;
}

}  // namespace felk
