#include "specified/fit_run.h"

#include "auto/compute_screen.h"
#include "engine/fit_statistics.h"
#include "engine/fitters.h"
#include "engine/michaelis_menten.h"
#include "engine/models.h"
#include "engine/moments.h"
#include "engine/objective.h"
#include "engine/results_writer.h"
#include "specified/specified_screen.h"
#include "study_files/number_text.h"
#include "study_files/results_run.h"

namespace felk::specified {
namespace {

// The fitters' running display at the rows and in the colours of this program.
class SpecifiedProgress : public FitProgress {
 public:
  explicit SpecifiedProgress(Platform& p) : p_(p) {}

  // Only the Simplex and Hartley titles set a colour; the Marquardt title and the precisions
  // are written in the colour in force.
  void OnTitle(FitterKind fitter) override {
    switch (fitter) {
      case FitterKind::Simplex:
        p_.Color(kLightCyan, kBlue);
        p_.PrintAt(12, 4, "  **  Simplex Method  **  ");
        break;
      case FitterKind::Marquardt:
        p_.PrintAt(12, 4, "  **  Marquardt Method  **  ");
        break;
      case FitterKind::Hartley:
        p_.Color(kLightCyan, kBlue);
        p_.PrintAt(12, 4, "  **  Hartley  Method  **  ");
        break;
      case FitterKind::None:
        break;
    }
  }

  void OnIteration(FitterKind fitter, int iteration_count, float wss) override {
    p_.Color(fitter == FitterKind::Marquardt ? kLightMagenta : kLightRed, kBlue);
    compute::ShowIterationLine(p_, iteration_count, wss);
    p_.Color(kYellow, kBlue);
  }

  void OnPrecision(FitterKind, PrecisionChange why, float epsilon) override {
    if (why == PrecisionChange::Raised) return;
    compute::ShowPrecisionAt(p_, 18, epsilon);
  }

 private:
  Platform& p_;
};

bool Unsuitable(Platform& p) {
  p.Color(kYellow, kBlue);
  p.PrintAt(21, 4, kUnsuitableMessage);
  p.Tone(500, 10);
  return false;
}

bool Store(Platform& p, SpecRun& run, const ResultsRecord& record) {
  // A result that is not a number is no result: nothing is stored.
  if (record.AlgorithmCode == kAlgorithmFailed) return Unsuitable(p);
  const Status status = StoreResultsRecordWhole(run.files.results, run.StoringRecordNo, record);
  p.Color(kYellow, kBlue);
  Blanks(p, 21, 4, 33);
  if (!status) {
    p.Beep();
    p.PrintAt(21, 4, status.message.substr(0, 35));
    return false;
  }
  p.PrintAt(21, 4, "  The END of calculation   ");
  return true;
}

}  // namespace

bool RunFit(Platform& p, SpecRun& run) {
  FitWorkspace& ws = run.ws;
  ws.OverflowFlag = false;
  BlankLeftPanel(p, 8, 19);
  BlankMessageArea(p);
  SetWeights(ws);
  run.WeightEntries[ws.WeightCode] = WeightLabelOf(ws.WeightCode);
  p.Color(kYellow, kBlue);
  p.PrintAt(21, 4, "CALCULATING");
  p.PrintAt(22, 4, "Please Waiting");
  p.Color(kLightRed, kBlue);
  p.PrintAt(8, 4, "No. of iterations ");
  p.PrintAt(8, 25, "Sum of Squares");
  p.PrintAt(18, 4, "Precision  :" + FreeNumber(ws.ConvergentPrecision));

  if (IsNonlinearModel(ws.ModelNo)) {
    if (!PredictNonlinear(ws)) return Unsuitable(p);
  } else {
    ExponentGuard(ws);
    if (ws.OverflowFlag) return Unsuitable(p);
    WeightedSumOfSquares(ws);
  }
  ws.IterationCount = 0;
  p.Color(kLightMagenta, kBlue);
  compute::ShowIterationLine(p, 0, ws.Wss);

  SpecifiedProgress progress(p);
  FitOptions options;
  options.Progress = &progress;
  FitResult result;
  switch (run.AlgorithmCode) {
    case 0: result = SimplexFit(ws, options); break;
    case 1: result = MarquardtFit(ws, options); break;
    default: result = HartleyFit(ws, options); break;
  }
  if (!result.Finished()) return Unsuitable(p);
  if (FitStatistics(ws) != FitOutcome::Finished) return Unsuitable(p);
  return Store(p, run, FitResultsRecord(ws, run.record.DataNo, run.AlgorithmCode));
}

bool RunMoments(Platform& p, SpecRun& run) {
  FitWorkspace& ws = run.ws;
  BlankMessageArea(p);
  BlankLeftPanel(p, 8, 19);
  p.Color(kLightCyan, kBlue);
  p.PrintAt(5, 4, " **  Statistical Moments  **");
  MomentsResult m = StatisticalMoments(ws);
  if (!m.ok()) return Unsuitable(p);
  compute::ShowMomentValues(p, m, 8);
  // No weight or model was chosen for a moment record.
  ResultsRecord base;
  base.WeightCode = -1;
  base.ModelNo = 0;
  base.CompartmentCount = 0;
  return Store(p, run, MomentResultsRecord(m, base, run.record.DataNo));
}

}  // namespace felk::specified
