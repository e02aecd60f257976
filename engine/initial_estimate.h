// Automatic initial estimates of the linear models 1-9: post-infusion shift (route 1), weights,
// curve stripping, conversion of the terms to the model's parameters and, for the automatic
// and batch computations, the minimum-point rule and the lag-time rule.
#pragma once

#include "engine/curve_stripping.h"
#include "engine/fit_workspace.h"

namespace felk {

enum class EstimateOutcome { Estimated, EstimateFailed };

// How the estimate is made.
struct EstimateOptions {
  // Automatic and batch computations: too few points give EstimateFailed, and a negative lag
  // time moves model 6 to 7 and model 8 to 9. The specified computation keeps its model.
  bool AutomaticRules = false;
  // Semi-automatic method: the split is fixed by the critical points (TerminalCount m and
  // MiddleCount m2) instead of searched.
  bool FixedSplit = false;
  int TerminalCount = 0;
  int MiddleCount = 0;
};

struct InitialEstimate {
  EstimateOutcome Outcome = EstimateOutcome::EstimateFailed;
  StripCandidate BestTerms;  // with m, m2, EstimateWss and EstimateRR
  float LagTime = 0;         // models 6, 8, 9 as estimated (before any switch); else 0
  bool SwitchedModel = false;  // the lag-time rule changed ModelNo and ParamCount
  // Failed by the automatic rules' minimum of points, with the points the estimate had.
  bool TooFewPoints = false;
  int PointsInUse = 0;

  bool Failed() const { return Outcome == EstimateOutcome::EstimateFailed; }
};

// The points of a curve as read, kept while the estimate works on the shifted ones.
struct SavedCurve {
  PointArray Times{};
  PointArray Concentrations{};
  int PairCount = 0;
};

// Route 1: drops the points sampled during the infusion and counts the times of the others
// from its end. Returns the points as read for the undo.
SavedCurve PostInfusionShift(FitWorkspace& ws);
void UndoPostInfusionShift(FitWorkspace& ws, const SavedCurve& saved);

// Fewest points in use that the automatic rules accept for a model: 3, 4 or 6 for one, two or
// three terms.
int MinimumEstimatePoints(int model_no);

struct TermsConversion {
  float LagTime = 0;  // as estimated, before any switch
  bool SwitchedModel = false;
};

// Converts the stripped terms into ws.Params of ws.ModelNo (models 1-9). For models 8 and 9 it
// compares two assignments by WeightedSumOfSquares with ws.Weights. With automatic_rules a
// negative lag time switches ws.ModelNo / ParamCount (6 -> 7, 8 -> 9).
TermsConversion TermsToParams(FitWorkspace& ws, const ExponentialTerms& terms,
                              bool automatic_rules);

// Lag time of models 8 and 9: the first zero of the terms' curve, searched in steps of t(1)/50
// from time 0 (towards negative times when the curve is positive there). 0 when the curve is 0
// at time 0 or no zero is met within the search bound.
float ThreeTermLagTime(const ExponentialTerms& terms, float first_time);

// The whole estimate for ws.ModelNo 1-9 with ws.WeightCode; the infusion models 4 and 5 of a
// route-1 curve are stripped on the points after the infusion. On success
// ws.Params[1..ParamCount] hold the initial values and ws.Weights the weights of the chosen code
// over all points; the points of the curve are as before the call on every path. Models 10-12
// are EstimateFailed here (see mm_estimate.h).
InitialEstimate EstimateInitialValues(FitWorkspace& ws, const EstimateOptions& options = {});

}  // namespace felk
