// Initial values of the Michaelis-Menten models 10-12 and the test for Michaelis-Menten
// kinetics. Over the later half of the curve, the time per unit fall of ln C against the mean
// concentration of each interval lies on a line of slope 1/Vm and intercept Km/Vm.
#pragma once

#include "engine/fit_workspace.h"
#include "engine/line_regression.h"
#include "engine/model_catalog.h"

namespace felk {

// Shown by the computation programs when the later half of the curve is too short.
inline constexpr const char* kTooFewMmPointsMessage = "point of data is less";

enum class MmEstimateStatus {
  Estimated,
  TooFewPoints,  // 3 or fewer points in the later half
  Undefined,     // a concentration <= 0, slope <= 0 or a route formula without value
};

struct MmOptions {
  // Two logarithms count as equal when they differ by less than this; 0 means only when they
  // are exactly equal (the automatic computation uses 1E-12).
  float EqualLogTolerance = 0;
};

struct MmEstimateResult {
  MmEstimateStatus Status = MmEstimateStatus::TooFewPoints;
  bool RegressionFound = false;  // a best subset exists (its t value is the test's)
  int IntervalCount = 0;         // L of the best subset
  LineFit Best;                  // its intercept a, slope b, R^2 and t value
  float LastRss = 0;             // residual sum of squares of the last regression (3 intervals)
  float LastRSquare = 0;         // and its R^2
  ParamArray Params{};           // Vm, Km, V, Ka (route 2)
  int ParamCount = 3;
  float InitialAmount = 0;  // of the integration: the dose for route 0, else 0

  bool Estimated() const { return Status == MmEstimateStatus::Estimated; }
};

// The estimate from ws.Times, Concentrations, PairCount, RouteCode, Dose and InfusionTime.
MmEstimateResult MmEstimate(const FitWorkspace& ws, const MmOptions& options = {});

// Puts an Estimated result into ws: Params, ParamCount and InitialAmount.
void ApplyMmEstimate(const MmEstimateResult& estimate, FitWorkspace& ws);

struct NonlinearityVerdict {
  Kinetics Kind = Kinetics::Linear;
  MmEstimateResult Estimate;  // TooFewPoints: the programs show kTooFewMmPointsMessage
  int DegreesOfFreedom = 0;   // nu = L - 2
  float CriticalT = 0;        // t(0.975; nu)
};

// Michaelis-Menten when the best subset's slope has t > t(0.975; L - 2) and its estimates are
// defined; linear otherwise (also with too few points).
NonlinearityVerdict NonlinearityTest(const FitWorkspace& ws);

}  // namespace felk
