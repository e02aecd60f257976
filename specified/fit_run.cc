#include "specified/fit_run.h"

#include "compute/specified_computation.h"
#include "engine/objective.h"
#include "screens/compute_screen.h"
#include "specified/specified_screen.h"
#include "study_files/number_text.h"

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


// The computation on this program's screen.
class SpecifiedScreen : public SpecifiedObserver {
 public:
  SpecifiedScreen(Platform& p, SpecRun& run) : p_(p), run_(run), progress_(p) {}

  void FitStarting(const FitWorkspace& ws) override {
    BlankLeftPanel(p_, 8, 19);
    BlankMessageArea(p_);
    run_.WeightEntries[ws.WeightCode] = WeightLabelOf(ws.WeightCode);
    p_.Color(kYellow, kBlue);
    p_.PrintAt(21, 4, "CALCULATING");
    p_.PrintAt(22, 4, "Please Waiting");
    p_.Color(kLightRed, kBlue);
    p_.PrintAt(8, 4, "No. of iterations ");
    p_.PrintAt(8, 25, "Sum of Squares");
    p_.PrintAt(18, 4, "Precision  :" + FreeNumber(ws.ConvergentPrecision));
  }

  void FitEvaluated(const FitWorkspace& ws) override {
    p_.Color(kLightMagenta, kBlue);
    compute::ShowIterationLine(p_, 0, ws.Wss);
  }

  FitProgress& Progress() override { return progress_; }

  void MomentsStarting() override {
    BlankMessageArea(p_);
    BlankLeftPanel(p_, 8, 19);
    p_.Color(kLightCyan, kBlue);
    p_.PrintAt(5, 4, " **  Statistical Moments  **");
  }

  void MomentsComputed(const MomentsResult& moments) override {
    compute::ShowMomentValues(p_, moments, 8);
  }

  void Unsuitable() override {
    unsuitable_ = true;
    p_.Color(kYellow, kBlue);
    p_.PrintAt(21, 4, kUnsuitableMessage);
    p_.Tone(500, 10);
  }

  // The end of the computation on the screen; true when a record was stored.
  bool Shown(const Status& computed) {
    if (unsuitable_) return false;
    p_.Color(kYellow, kBlue);
    Blanks(p_, 21, 4, 33);
    if (!computed) {
      p_.Beep();
      p_.PrintAt(21, 4, computed.message.substr(0, 35));
      return false;
    }
    p_.PrintAt(21, 4, "  The END of calculation   ");
    return true;
  }

 private:
  Platform& p_;
  SpecRun& run_;
  SpecifiedProgress progress_;
  bool unsuitable_ = false;
};

// The answers given on the screens; for a fit, the conditions and initial values now in ws.
SpecifiedChoices ChoicesOf(const SpecRun& run) {
  const FitWorkspace& ws = run.ws;
  SpecifiedChoices choices;
  choices.DataFile = run.files.data;
  choices.ResultsFile = run.files.results;
  choices.DataNo = run.DataNo;
  choices.StoringRecordNo = run.StoringRecordNo;
  choices.AlgorithmCode = run.AlgorithmCode;
  choices.ModelNo = ws.ModelNo;
  choices.WeightCode = ws.WeightCode;
  choices.Precision = ws.ConvergentPrecision;
  choices.ParamCount = ws.ParamCount;
  choices.InitialParams = ws.Params;
  choices.InitialAmount = ws.InitialAmount;
  return choices;
}

}  // namespace

bool RunComputation(Platform& p, SpecRun& run) {
  SpecifiedScreen screen(p, run);
  return screen.Shown(ComputeSpecified(ChoicesOf(run), screen));
}

}  // namespace felk::specified
