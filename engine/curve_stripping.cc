#include "engine/curve_stripping.h"

#include <cmath>
#include <cstddef>

#include "engine/weighted_line.h"

namespace felk {
namespace {

// A candidate must beat this to be taken at all.
constexpr float kNoCandidateWss = 1E+15f;

// Fits term `k` to the phase of `count` points starting at index `first`: ln C for the terminal
// phase, ln |C - slower terms| before it. The slower terms are k+1..TermCount of `terms`.
// Returns false when a logarithm or the line is undefined.
bool FitPhase(const StripPoints& p, std::size_t first, std::size_t count, int k, float sign,
              ExponentialTerms& terms) {
  if (count < 2 || first + count > p.t.size()) return false;
  std::array<float, kMaxPoints> y{};
  const bool terminal = k == terms.TermCount;
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t i = first + j;
    float left = p.c[i];
    if (!terminal) {
      for (int s = k + 1; s <= terms.TermCount; ++s) {
        left -= terms.B[s] * std::exp(-terms.Lambda[s] * p.t[i]);
      }
      left = std::fabs(left);
    }
    if (!(left > 0) || !std::isfinite(left)) return false;
    y[j] = std::log(left);
  }
  const StraightLine line = WeightedLine(p.t.subspan(first, count), std::span<const float>(y.data(), count),
                                 p.w.subspan(first, count));
  const float b = sign * std::exp(line.Intercept);
  const float lambda = std::fabs(line.Slope);
  if (!std::isfinite(b) || !std::isfinite(lambda)) return false;
  terms.B[k] = b;
  terms.Lambda[k] = lambda;
  return true;
}

// A faster phase must not come out slower than the term after it.
void KeepRateOrder(ExponentialTerms& terms, int k) {
  if (terms.Lambda[k] < terms.Lambda[k + 1]) terms.Lambda[k] = 2 * terms.Lambda[k + 1];
}

// EstimateWss and EstimateRR of the terms; false when the sum is not finite.
bool Evaluate(const StripPoints& p, StripCandidate& cand) {
  float wss = 0;
  for (std::size_t i = 0; i < p.t.size(); ++i) {
    const float fitted = cand.Terms.At(p.t[i]);
    const float r = fitted > 0 ? p.c[i] - fitted : p.c[i];
    wss += p.w[i] * r * r;
  }
  if (!std::isfinite(wss)) return false;
  cand.EstimateWss = wss;
  cand.EstimateRR = 1 - wss / p.Syy;
  return true;
}

bool RatesAdmissible(const StripShape& shape, const ExponentialTerms& terms) {
  return !shape.NeedsDistinctRates || terms.Lambda[1] != terms.Lambda[2];
}

// Builds and evaluates the candidate of one split; `middle_sign` is the sign of B2 for three
// terms. Returns false when the candidate is rejected.
bool MakeCandidate(const StripPoints& p, const StripShape& shape, std::size_t m, std::size_t m2,
                   float middle_sign, StripCandidate& cand) {
  const std::size_t n = p.t.size();
  const float first_sign = shape.Extravascular ? -1.0f : 1.0f;
  cand = StripCandidate{};
  cand.Terms.TermCount = shape.TermCount;
  ExponentialTerms& terms = cand.Terms;
  switch (shape.TermCount) {
    case 1:
      if (!FitPhase(p, 0, n, 1, 1.0f, terms)) return false;
      break;
    case 2:
      if (m + 2 > n || !FitPhase(p, n - m, m, 2, 1.0f, terms) ||
          !FitPhase(p, 0, n - m, 1, first_sign, terms)) {
        return false;
      }
      KeepRateOrder(terms, 1);
      break;
    default:
      if (m + m2 + 2 > n || !FitPhase(p, n - m, m, 3, 1.0f, terms) ||
          !FitPhase(p, n - m - m2, m2, 2, middle_sign, terms)) {
        return false;
      }
      KeepRateOrder(terms, 2);
      if (!FitPhase(p, 0, n - m - m2, 1, first_sign, terms)) return false;
      KeepRateOrder(terms, 1);
      break;
  }
  if (!RatesAdmissible(shape, terms)) return false;
  cand.Found = true;
  cand.TerminalCount = shape.TermCount >= 2 ? static_cast<int>(m) : 0;
  cand.MiddleCount = shape.TermCount == 3 ? static_cast<int>(m2) : 0;
  return Evaluate(p, cand);
}

// Signs of B2 tried for three terms: the extravascular models try a negative middle term first.
int MiddleSignCount(const StripShape& shape) {
  return shape.TermCount == 3 && shape.Extravascular ? 2 : 1;
}
float MiddleSign(const StripShape& shape, int which) {
  return MiddleSignCount(shape) == 2 && which == 0 ? -1.0f : 1.0f;
}

}  // namespace

float ExponentialTerms::At(float t) const {
  float sum = 0;
  for (int k = 1; k <= TermCount; ++k) sum += B[k] * std::exp(-Lambda[k] * t);
  return sum;
}

StripShape StripShapeOf(int model_no) {
  switch (model_no) {
    case 2:
    case 5:
      return {2, false, false};
    case 3:
      return {3, false, false};
    case 6:
      return {2, true, true};
    case 7:
      return {2, true, false};
    case 8:
    case 9:
      return {3, true, false};
    default:
      return {1, false, false};
  }
}

StripCandidate StripCurve(const StripPoints& points, const StripShape& shape) {
  StripCandidate best;
  best.EstimateWss = kNoCandidateWss;
  auto consider = [&](std::size_t m, std::size_t m2, float sign) {
    StripCandidate cand;
    if (MakeCandidate(points, shape, m, m2, sign, cand) && cand.EstimateWss <= best.EstimateWss) {
      best = cand;
    }
  };
  const std::size_t n = points.t.size();
  if (shape.TermCount == 1) {
    consider(0, 0, 1.0f);
  } else if (shape.TermCount == 2) {
    for (std::size_t m = 2; m + 2 <= n; ++m) consider(m, 0, 1.0f);
  } else {
    for (std::size_t m = 2; m + 4 <= n; ++m) {
      for (std::size_t m2 = 2; m + m2 + 2 <= n; ++m2) {
        for (int s = 0; s < MiddleSignCount(shape); ++s) consider(m, m2, MiddleSign(shape, s));
      }
    }
  }
  if (!best.Found) best = StripCandidate{};
  return best;
}

StripCandidate StripCurveAt(const StripPoints& points, const StripShape& shape, int m, int m2) {
  StripCandidate best;
  if (m < 0 || m2 < 0) return best;
  const auto um = static_cast<std::size_t>(shape.TermCount >= 2 ? m : 0);
  const auto um2 = static_cast<std::size_t>(shape.TermCount == 3 ? m2 : 0);
  for (int s = 0; s < MiddleSignCount(shape); ++s) {
    StripCandidate cand;
    if (MakeCandidate(points, shape, um, um2, MiddleSign(shape, s), cand) &&
        (!best.Found || cand.EstimateWss <= best.EstimateWss)) {
      best = cand;
    }
  }
  return best;
}

ParamArray StrippingEstimatesOf(const ExponentialTerms& terms) {
  ParamArray e{};
  for (int k = 1; k <= 3; ++k) {
    e[2 * k - 1] = terms.B[k];
    e[2 * k] = terms.Lambda[k];
  }
  return e;
}

}  // namespace felk
