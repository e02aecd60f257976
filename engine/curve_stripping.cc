#include "engine/curve_stripping.h"

#include <cmath>
#include <cstddef>

#include "engine/model_catalog.h"
#include "engine/weighted_line.h"

namespace felk {
namespace {

// A candidate must beat this to be taken at all.
constexpr float kNoCandidateWss = 1E+15f;

// Strips one curve. The values B(k) e^(-Lambda(k) t(i)) of the terms found so far are kept per
// term, so that each split reuses the slower phases it shares with the splits before it.
class Stripper {
 public:
  Stripper(const StripPoints& p, const StripShape& shape) : p_(p), shape_(shape), n_(p.t.size()) {
    terms_.TermCount = shape.TermCount;
  }

  // Every split with m in [m_lo, m_hi] and, for three terms, m2 in [m2_lo, m2_hi(m)]; each
  // evaluated candidate goes to consider(candidate).
  template <typename M2High, typename Consider>
  void ForSplits(std::size_t m_lo, std::size_t m_hi, std::size_t m2_lo, M2High m2_hi,
                 Consider consider) {
    if (shape_.TermCount == 1) {
      if (FitTerm(1, 0, n_, 1.0f)) Finish(0, 0, consider);
      return;
    }
    for (std::size_t m = m_lo; m <= m_hi && m <= n_; ++m) {
      if (!FitTerm(shape_.TermCount, n_ - m, m, 1.0f)) continue;
      if (shape_.TermCount == 2) {
        if (FitFirstPhase(n_ - m)) Finish(m, 0, consider);
        continue;
      }
      for (std::size_t m2 = m2_lo; m2 <= m2_hi(m) && m + m2 <= n_; ++m2) {
        if (!FitTerm(2, n_ - m - m2, m2, 1.0f)) continue;
        KeepRateOrder(2);
        const float magnitude = terms_.B[2];
        const std::array<float, kMaxPoints> positive = values_[2];
        for (int s = 0; s < MiddleSignCount(); ++s) {
          const float sign = MiddleSign(s);
          terms_.B[2] = sign * magnitude;
          for (std::size_t i = 0; i < n_; ++i) values_[2][i] = sign * positive[i];
          if (FitFirstPhase(n_ - m - m2)) Finish(m, m2, consider);
        }
      }
    }
  }

 private:
  // Signs of B2 tried for three terms: the extravascular models try a negative middle term
  // first.
  int MiddleSignCount() const { return shape_.TermCount == 3 && shape_.Extravascular ? 2 : 1; }
  float MiddleSign(int which) const {
    return MiddleSignCount() == 2 && which == 0 ? -1.0f : 1.0f;
  }

  // Fits term k to the phase of `count` points from index `first`: ln C for the terminal phase,
  // ln |C - slower terms| before it. False when a logarithm or the line is undefined.
  bool FitTerm(int k, std::size_t first, std::size_t count, float sign) {
    if (count < 2 || first + count > n_) return false;
    std::array<float, kMaxPoints> y{};
    const bool terminal = k == terms_.TermCount;
    for (std::size_t j = 0; j < count; ++j) {
      const std::size_t i = first + j;
      float left = p_.c[i];
      if (!terminal) {
        for (int s = k + 1; s <= terms_.TermCount; ++s) left -= values_[s][i];
        left = std::fabs(left);
      }
      if (!(left > 0) || !std::isfinite(left)) return false;
      y[j] = std::log(left);
    }
    const StraightLine line = WeightedLine(p_.t.subspan(first, count),
                                           std::span<const float>(y.data(), count),
                                           p_.w.subspan(first, count));
    const float b = sign * std::exp(line.Intercept);
    const float lambda = std::fabs(line.Slope);
    if (!std::isfinite(b) || !std::isfinite(lambda)) return false;
    terms_.B[k] = b;
    terms_.Lambda[k] = lambda;
    StoreValues(k);
    return true;
  }

  // The first phase, the fastest term: negative for an absorption.
  bool FitFirstPhase(std::size_t count) {
    if (!FitTerm(1, 0, count, shape_.Extravascular ? -1.0f : 1.0f)) return false;
    KeepRateOrder(1);
    return !shape_.NeedsDistinctRates || terms_.Lambda[1] != terms_.Lambda[2];
  }

  // A faster phase must not come out slower than the term after it.
  void KeepRateOrder(int k) {
    if (terms_.Lambda[k] < terms_.Lambda[k + 1]) {
      terms_.Lambda[k] = 2 * terms_.Lambda[k + 1];
      StoreValues(k);
    }
  }

  void StoreValues(int k) {
    for (std::size_t i = 0; i < n_; ++i) {
      values_[k][i] = terms_.B[k] * std::exp(-terms_.Lambda[k] * p_.t[i]);
    }
  }

  // EstimateWss and EstimateRR of the current terms; a sum that is not finite rejects them.
  template <typename Consider>
  void Finish(std::size_t m, std::size_t m2, Consider consider) {
    float wss = 0;
    for (std::size_t i = 0; i < n_; ++i) {
      float fitted = 0;
      for (int k = 1; k <= terms_.TermCount; ++k) fitted += values_[k][i];
      const float r = fitted > 0 ? p_.c[i] - fitted : p_.c[i];
      wss += p_.w[i] * r * r;
    }
    if (!std::isfinite(wss)) return;
    StripCandidate cand;
    cand.Found = true;
    cand.Terms = terms_;
    cand.TerminalCount = static_cast<int>(m);
    cand.MiddleCount = static_cast<int>(m2);
    cand.EstimateWss = wss;
    cand.EstimateRR = 1 - wss / p_.Syy;
    consider(cand);
  }

  const StripPoints& p_;
  const StripShape& shape_;
  const std::size_t n_;
  ExponentialTerms terms_;
  std::array<std::array<float, kMaxPoints>, 4> values_{};
};

// The working arrays hold the points of one data record.
bool Admissible(const StripPoints& p) {
  return p.t.size() <= static_cast<std::size_t>(kMaxPoints) && p.c.size() == p.t.size() &&
         p.w.size() == p.t.size();
}

}  // namespace

float ExponentialTerms::At(float t) const {
  float sum = 0;
  for (int k = 1; k <= TermCount; ++k) sum += B[k] * std::exp(-Lambda[k] * t);
  return sum;
}

StripShape StripShapeOf(int model_no) {
  const ModelRow* row = FindModel(model_no);
  if (row == nullptr) return {};
  return {row->StripTerms, row->StripAbsorption, row->StripDistinctRates};
}

StripCandidate StripCurve(const StripPoints& points, const StripShape& shape) {
  StripCandidate best;
  if (!Admissible(points)) return best;
  best.EstimateWss = kNoCandidateWss;
  const std::size_t n = points.t.size();
  // Every phase keeps at least two points: m = 2 .. N - 2 for two terms; m = 2 .. N - 4 and
  // m2 = 2 .. N - m - 2 for three.
  const std::size_t m_hi = shape.TermCount == 2 ? n - 2 : n - 4;
  Stripper(points, shape)
      .ForSplits(2, n < 4 ? 0 : m_hi, 2, [n](std::size_t m) { return n - m - 2; },
                 [&](const StripCandidate& cand) {
                   if (cand.EstimateWss <= best.EstimateWss) best = cand;
                 });
  if (!best.Found) best = StripCandidate{};
  return best;
}

StripCandidate StripCurveAt(const StripPoints& points, const StripShape& shape, int m, int m2) {
  StripCandidate best;
  if (m < 0 || m2 < 0 || !Admissible(points)) return best;
  const auto um = static_cast<std::size_t>(m);
  const auto um2 = static_cast<std::size_t>(m2);
  Stripper(points, shape)
      .ForSplits(um, um, um2, [um2](std::size_t) { return um2; },
                 [&](const StripCandidate& cand) {
                   if (!best.Found || cand.EstimateWss <= best.EstimateWss) best = cand;
                 });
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
