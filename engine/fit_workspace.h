// The fitting engine's working set: one curve, one model, its weights, parameters, the evaluation
// that belongs to them, the fitter controls, the normal equations and the fit statistics. Each
// computation program owns one FitWorkspace and passes it by reference to the engine routines.
//
// Point and parameter arrays are indexed from 1, as the package numbers points and parameters:
// Times[1..PairCount], Params[1..ParamCount]. Element 0 is unused, except Times[0], which is the
// time origin 0 of the Michaelis-Menten integration.
#pragma once

#include <array>

namespace felk {

inline constexpr int kMaxPoints = 30;
inline constexpr int kMaxParams = 6;
inline constexpr int kModelCount = 12;

using PointArray = std::array<float, kMaxPoints + 1>;
using ParamArray = std::array<float, kMaxParams + 1>;
// Rows 1..ParamCount + 1, columns 1..ParamCount; row ParamCount + 1 holds the gradient.
using NormalMatrixArray = std::array<std::array<float, kMaxParams + 1>, kMaxParams + 2>;
// Jacobian[i][j] = dC(t_i) / dP_j.
using JacobianArray = std::array<ParamArray, kMaxPoints + 1>;

// Finished: the fitter returned and its parameters are the result. Unsuitable: the fit cannot
// go on (see kUnsuitableMessage).
enum class FitOutcome { Finished, Unsuitable };

inline constexpr const char* kUnsuitableMessage = "The Conditions Is Unsuitable";

// Which fitter produced the parameters now in the workspace; only the Marquardt and Hartley
// fitters leave the matrices that standard errors need.
enum class FitterKind { None, Simplex, Marquardt, Hartley };

struct FitWorkspace {
  // The curve, from one data record.
  PointArray Times{};           // t(0..N), t(0) = 0
  PointArray Concentrations{};  // c(1..N)
  int PairCount = 0;            // N, 1..kMaxPoints
  float Dose = 0;
  float InfusionTime = 0;  // T, models 4, 5 and route 1 of the Michaelis-Menten models
  int RouteCode = 0;       // 0 i.v. injection, 1 i.v. infusion, 2 extravascular

  // The model.
  int ModelNo = 1;                 // 1..12
  int ParamCount = 2;              // see ModelParamCount()
  bool NonlinearKinetics = false;  // true for models 10-12 (the engine goes by ModelNo)
  // y_init of the Michaelis-Menten integration: Dose for route 0, 0 for routes 1 and 2.
  float InitialAmount = 0;

  // Weights, set by SetWeights() before the first evaluation of a fit.
  int WeightCode = 0;  // 0: 1, 1: 1/C, 2: 1/C^2
  PointArray Weights{};
  const char* WeightLabel = "1";

  // Parameters and the evaluation that belongs to them (after every evaluation).
  ParamArray Params{};
  PointArray PredictedConc{};
  PointArray Residuals{};  // c(i) - PredictedConc(i)
  float Wss = 0;

  // Controls.
  float ConvergentPrecision = 0.001f;  // epsilon; the fitters may relax it
  int IterationCount = 0;
  bool OverflowFlag = false;  // set by ExponentGuard, cleared by the caller

  // Derivatives and normal equations of the last Marquardt or Hartley solve.
  JacobianArray Jacobian{};
  NormalMatrixArray NormalMatrix{};  // A = J'WJ, gradient row n+1
  NormalMatrixArray SweepMatrix{};   // inverse of the scaled, damped A; scaled solution row n+1
  FitterKind LastFitter = FitterKind::None;

  // Statistics, computed by FitStatistics() after a Finished fit.
  ParamArray StdErrors{};
  int CompartmentCount = 0;
  float CorrelationR = 0;
  float RSquare = 0;
  float GoodnessOfFit = 0;
  float Aic = 0;
  float MaxAbsError = 0;
  float MaxRelErrorPct = 0;
};

// The first sampling time above 0 (t(1) of the rate grids and the limit rules); 0 when the curve
// has none.
inline float FirstPositiveTime(const FitWorkspace& ws) {
  for (int i = 1; i <= ws.PairCount; ++i)
    if (ws.Times[i] > 0) return ws.Times[i];
  return 0;
}

}  // namespace felk
