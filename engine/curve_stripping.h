// Curve stripping (the method of residuals): the curve is read as a sum of one to three
// exponential terms, fitted one phase at a time from the terminal end towards the start, each
// phase by a weighted straight line through the logarithm of what the slower terms leave.
#pragma once

#include <array>
#include <span>

#include "engine/fit_workspace.h"

namespace felk {

// Up to three terms B(k) e^(-Lambda(k) t), k = 1..TermCount; term 1 is the fastest, the last
// the terminal one. Lambda(k) are positive rate constants.
struct ExponentialTerms {
  int TermCount = 0;
  std::array<float, 4> B{};
  std::array<float, 4> Lambda{};

  // Sum of the terms at time t.
  float At(float t) const;
};

// What is stripped for a model: the number of terms, whether the first term is an absorption
// (negative coefficient, extravascular models) and whether the candidates must give model 6's
// lag-time formula distinct rates.
struct StripShape {
  int TermCount = 1;
  bool Extravascular = false;
  bool NeedsDistinctRates = false;
};
StripShape StripShapeOf(int model_no);

// The points in use (after the post-infusion shift), their EstimateWeights and the unweighted
// total sum of squares Syy.
struct StripPoints {
  std::span<const float> t;
  std::span<const float> c;
  std::span<const float> w;
  float Syy = 0;
};

// One evaluated split. TerminalCount m = number of last points of the terminal phase,
// MiddleCount m2 = the points before them of the middle phase (three terms).
struct StripCandidate {
  bool Found = false;  // false: no candidate could be formed
  ExponentialTerms Terms;
  int TerminalCount = 0;
  int MiddleCount = 0;
  float EstimateWss = 0;
  float EstimateRR = 0;
};

// The automatic search over every admissible split; among equal EstimateWss the one found last
// wins. Candidates whose logarithms are undefined (a concentration or residual of 0) or whose
// values are not finite are rejected.
StripCandidate StripCurve(const StripPoints& points, const StripShape& shape);

// One split fixed by the user's critical points (semi-automatic method). m is ignored for one
// term, m2 for one and two terms. Every phase needs at least two points.
StripCandidate StripCurveAt(const StripPoints& points, const StripShape& shape, int m, int m2);

// The terms as E(1..6) = B1, Lambda1, B2, Lambda2, B3, Lambda3, the form in which the automatic
// fitters take them up after a switch to the model without lag.
ParamArray StrippingEstimatesOf(const ExponentialTerms& terms);

}  // namespace felk
