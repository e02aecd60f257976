// Options shared by the three fitters (defaults are the specified computation program's fit)
// and the result they return.
#pragma once

#include "engine/fit_progress.h"
#include "engine/fit_workspace.h"

namespace felk {

struct FitOptions {
  FitProgress* Progress = nullptr;  // may be null: nothing is reported

  // --- Simplex, automatic and batch programs ---
  // On entry epsilon = 0.001.
  bool ResetPrecisionOnEntry = false;
  // On entry Params = SavedEstimates[1..ParamCount] (the program's initial estimates).
  bool ReloadSavedEstimates = false;
  ParamArray SavedEstimates{};
  // At exactly iteration 100 or 200, epsilon x 10 before the spread test (not shown).
  bool RaisePrecisionAt100And200 = false;

  // --- Marquardt, batch program: relax while epsilon <= 0.1 instead of < 0.1 ---
  bool RelaxWhileAtMostTenth = false;

  // --- Simplex and Marquardt, automatic program: a negative lag time of model 6 or 8 switches
  // the fit to model 7 or 9, started again from the curve-stripping estimates E(1..6) (the
  // Marquardt fitter's model 9 keeps P1..P5 instead) ---
  bool SwitchToModelWithoutLag = false;
  ParamArray StrippingEstimates{};

  // Limits.
  int SimplexIterationLimit = 300;   // stop when IterationCount > this
  float SimplexWssLimit = 1E+20f;    // stop when the last Wss > this
  int MarquardtIterationLimit = 20;  // relax epsilon after this many iterations
  int HartleyIterationLimit = 50;
};

// Why a fitter stopped; each reason belongs to one outcome.
enum class FitTermination {
  // Finished.
  ParamsConverged,  // every |change / P| <= epsilon
  WssConverged,     // |SS0 - Wss| / SS0 < epsilon, or a Wss of 0
  SpreadConverged,  // Simplex: |F(HI) - F(LO)| < epsilon |F(LO)|
  IterationLimit,   // Simplex above 300, Hartley at 50 iterations
  WssLimit,         // Simplex: last Wss above 1E+20
  ExactFit,         // Hartley: a trial Wss <= 1E-06
  NoImprovement,    // Hartley: no trial point improved after 15 evaluations
  // Unsuitable.
  Overflow,             // ExponentGuard set OverflowFlag
  NonPositiveDiagonal,  // a diagonal element of NormalMatrix <= 0
  SingularMatrix,       // a zero pivot in the Gauss-Jordan sweep
  NoConvergence,        // Marquardt: no convergence at a precision of 0.1 (batch: 1)
  IntegrationFailed,    // Michaelis-Menten integration step below its floor
  NotFinite,            // parameters or Wss not finite at the end
};

struct FitResult {
  FitOutcome Outcome = FitOutcome::Finished;
  FitTermination Termination = FitTermination::ParamsConverged;
  bool SwitchedModel = false;  // the automatic program's switch to the model without lag

  bool Finished() const { return Outcome == FitOutcome::Finished; }
};

const char* TerminationName(FitTermination termination);

}  // namespace felk
