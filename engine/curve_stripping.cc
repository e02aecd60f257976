#include "engine/curve_stripping.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "engine/model_catalog.h"
#include "engine/weighted_line.h"

namespace felk {
namespace {

// A candidate must beat this to be taken at all.
constexpr float kNoCandidateWss = 1E+15f;

// e^x as the float library gives it, with the value 0 at once where the result underflows to 0
// (the library's slow path): the fast terms meet it at every late sample.
float ExpOf(float x) { return x < -104.0f ? 0.0f : std::exp(x); }

// The values B e^(-Lambda t(i)) of one term, each worked out on first use: a candidate given
// up early needs only a few of them.
class TermValues {
 public:
  void Reset(float b, float lambda) {
    b_ = b;
    lambda_ = lambda;
    known_.fill(false);
  }
  float At(std::size_t i, std::span<const float> t) {
    if (!known_[i]) {
      values_[i] = b_ * ExpOf(-lambda_ * t[i]);
      known_[i] = true;
    }
    return values_[i];
  }
  // The values at points 0..count-1.
  const float* Through(std::size_t count, std::span<const float> t) {
    for (std::size_t i = 0; i < count; ++i) At(i, t);
    return values_.data();
  }

 private:
  float b_ = 0, lambda_ = 0;
  std::array<bool, kMaxPoints> known_{};
  std::array<float, kMaxPoints> values_{};
};

// The logarithm of a phase's points, with whether it is defined (a positive, finite argument).
struct PhaseLog {
  bool Defined = false;
  float Value = 0;
};

PhaseLog LogOf(float left) {
  if (!(left > 0) || !std::isfinite(left)) return {};
  return {true, std::log(left)};
}

// Strips one curve into Terms terms. The terms found so far are kept, with their values at the
// points, so that each split reuses the slower phases it shares with the splits before it: the
// logarithms of the terminal phase are the same for every split, those of the middle phase for
// every split with the same terminal phase, the sums of the first phase's line over times and
// weights for every split with the same first phase, and the fastest term's values are only
// needed for the candidate's own Wss.
template <int Terms>
class Stripper {
 public:
  Stripper(const StripPoints& p, const StripShape& shape)
      : p_(p), shape_(shape), n_(p.t.size()), first_lines_(p.t, p.w) {
    terms_.TermCount = Terms;
    for (std::size_t i = 0; i < n_; ++i) {
      log_c_[i] = LogOf(p_.c[i]);
      if (p_.w[i] < 0) nonnegative_weights_ = false;
    }
  }

  // Every split with m in [m_lo, m_hi] and, for three terms, m2 in [m2_lo, m2_hi(m)]; each
  // evaluated candidate goes to consider(candidate). bound() is the EstimateWss above which
  // consider() would not take a candidate.
  template <typename M2High, typename Consider, typename Bound>
  void ForSplits(std::size_t m_lo, std::size_t m_hi, std::size_t m2_lo, M2High m2_hi,
                 Consider consider, Bound bound) {
    if constexpr (Terms == 1) {
      if (FitTerminal(0, n_)) Finish(0, 0, consider, bound);
    } else {
      for (std::size_t m = m_lo; m <= m_hi && m <= n_; ++m) {
        if (!FitTerminal(n_ - m, m)) continue;
        if constexpr (Terms == 2) {
          if (FitFirstPhase(n_ - m)) Finish(m, 0, consider, bound);
        } else {
          middle_logs_from_ = n_ - m;
          for (std::size_t m2 = m2_lo; m2 <= m2_hi(m) && m + m2 <= n_; ++m2) {
            if (!FitMiddle(n_ - m - m2, m2)) continue;
            const float magnitude = terms_.B[2];
            for (int s = 0; s < MiddleSignCount(); ++s) {
              middle_sign_ = MiddleSign(s);
              terms_.B[2] = middle_sign_ * magnitude;
              if (FitFirstPhase(n_ - m - m2)) Finish(m, m2, consider, bound);
            }
          }
        }
      }
    }
  }

 private:
  // Signs of B2 tried for three terms: the extravascular models try a negative middle term
  // first.
  int MiddleSignCount() const { return Terms == 3 && shape_.Extravascular ? 2 : 1; }
  float MiddleSign(int which) const {
    return MiddleSignCount() == 2 && which == 0 ? -1.0f : 1.0f;
  }

  // B and Lambda of term k from the line, times sign. False when the line is undefined.
  bool TakeLine(int k, const StraightLine& line, float sign) {
    const float b = sign * std::exp(line.Intercept);
    const float lambda = std::fabs(line.Slope);
    if (!std::isfinite(b) || !std::isfinite(lambda)) return false;
    terms_.B[k] = b;
    terms_.Lambda[k] = lambda;
    return true;
  }

  // The line through the logarithms of a phase of `count` points from index `first`.
  StraightLine PhaseLine(std::size_t first, std::size_t count, const float* y) const {
    return WeightedLine(p_.t.subspan(first, count), std::span<const float>(y, count),
                        p_.w.subspan(first, count));
  }

  // The terminal phase of `count` points from index `first`: ln C.
  bool FitTerminal(std::size_t first, std::size_t count) {
    if (count < 2 || first + count > n_) return false;
    std::array<float, kMaxPoints> y;
    for (std::size_t j = 0; j < count; ++j) {
      const PhaseLog& l = log_c_[first + j];
      if (!l.Defined) return false;
      y[j] = l.Value;
    }
    if (!TakeLine(Terms, PhaseLine(first, count, y.data()), 1.0f)) return false;
    terminal_.Reset(terms_.B[Terms], terms_.Lambda[Terms]);
    return true;
  }

  // The middle phase of three terms, ln |C - terminal term|, with its rate kept above the
  // terminal one. The logarithms belong to the terminal phase in force and are worked out
  // from its first point downwards as the middle phases grow.
  bool FitMiddle(std::size_t first, std::size_t count) {
    if (count < 2 || first + count > n_) return false;
    if (middle_logs_from_ > first) {
      const float* terminal = terminal_.Through(middle_logs_from_, p_.t);
      while (middle_logs_from_ > first) {
        --middle_logs_from_;
        const std::size_t i = middle_logs_from_;
        float left = p_.c[i];
        left -= terminal[i];
        middle_log_[i] = LogOf(std::fabs(left));
      }
    }
    std::array<float, kMaxPoints> y;
    for (std::size_t j = 0; j < count; ++j) {
      const PhaseLog& l = middle_log_[first + j];
      if (!l.Defined) return false;
      y[j] = l.Value;
    }
    if (!TakeLine(2, PhaseLine(first, count, y.data()), 1.0f)) return false;
    KeepRateOrder(2);
    middle_.Reset(terms_.B[2], terms_.Lambda[2]);
    return true;
  }

  // The first phase, the fastest term, ln |C - slower terms|: negative for an absorption.
  bool FitFirstPhase(std::size_t count) {
    if (count < 2 || count > n_) return false;
    const float* terminal = terminal_.Through(count, p_.t);
    const float* middle = Terms == 3 ? middle_.Through(count, p_.t) : nullptr;
    std::array<float, kMaxPoints> y;
    for (std::size_t i = 0; i < count; ++i) {
      float left = p_.c[i];
      if constexpr (Terms == 3) left -= middle_sign_ * middle[i];
      left -= terminal[i];
      const PhaseLog l = LogOf(std::fabs(left));
      if (!l.Defined) return false;
      y[i] = l.Value;
    }
    if (!TakeLine(1, first_lines_.Line(std::span<const float>(y.data(), count)),
                  shape_.Extravascular ? -1.0f : 1.0f))
      return false;
    KeepRateOrder(1);
    return !shape_.NeedsDistinctRates || terms_.Lambda[1] != terms_.Lambda[2];
  }

  // A faster phase must not come out slower than the term after it.
  void KeepRateOrder(int k) {
    if (terms_.Lambda[k] < terms_.Lambda[k + 1]) terms_.Lambda[k] = 2 * terms_.Lambda[k + 1];
  }

  // The weighted squared residual of the current terms at point i.
  float WeightedSquare(std::size_t i) {
    float fitted = 0;
    fitted += terms_.B[1] * ExpOf(-terms_.Lambda[1] * p_.t[i]);
    if constexpr (Terms == 3) fitted += middle_sign_ * middle_.At(i, p_.t);
    if constexpr (Terms >= 2) fitted += terminal_.At(i, p_.t);
    const float r = fitted > 0 ? p_.c[i] - fitted : p_.c[i];
    return p_.w[i] * r * r;
  }

  // EstimateWss and EstimateRR of the current terms; a sum that is not finite rejects them.
  // With no negative weight every partial sum, and every single square, is a lower bound of
  // the whole sum, so a candidate is given up as soon as one passes bound(). The point where
  // the last candidate was given up is tried first.
  template <typename Consider, typename Bound>
  void Finish(std::size_t m, std::size_t m2, Consider consider, Bound bound) {
    const float limit = bound();
    const std::size_t probe = probe_ < n_ ? probe_ : 0;
    const float probed = WeightedSquare(probe);
    if (nonnegative_weights_ && probed > limit) return;
    float wss = 0;
    for (std::size_t i = 0; i < n_; ++i) {
      wss += i == probe ? probed : WeightedSquare(i);
      if (nonnegative_weights_ && wss > limit) {
        probe_ = i;
        return;
      }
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
  bool nonnegative_weights_ = true;
  ExponentialTerms terms_;
  std::array<PhaseLog, kMaxPoints> log_c_{};
  // ln |C - terminal term| at points middle_logs_from_ .. n - m - 1 of the terminal phase m.
  std::array<PhaseLog, kMaxPoints> middle_log_{};
  std::size_t middle_logs_from_ = 0;
  TermValues terminal_;
  TermValues middle_;  // |B2| e^(-Lambda2 t); the sign is middle_sign_
  float middle_sign_ = 1;
  LeadingLines first_lines_;
  std::size_t probe_ = 0;  // where the last candidate passed the bound
};

// Runs Stripper<shape.TermCount>::ForSplits with the arguments.
template <typename... Args>
void StripSplits(const StripPoints& points, const StripShape& shape, Args&&... args) {
  switch (shape.TermCount) {
    case 1:
      Stripper<1>(points, shape).ForSplits(std::forward<Args>(args)...);
      break;
    case 2:
      Stripper<2>(points, shape).ForSplits(std::forward<Args>(args)...);
      break;
    case 3:
      Stripper<3>(points, shape).ForSplits(std::forward<Args>(args)...);
      break;
    default:
      break;  // the catalog strips one to three terms
  }
}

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
  StripSplits(
      points, shape, 2, n < 4 ? 0 : m_hi, 2, [n](std::size_t m) { return n - m - 2; },
      [&](const StripCandidate& cand) {
        if (cand.EstimateWss <= best.EstimateWss) best = cand;
      },
      [&] { return best.EstimateWss; });
  if (!best.Found) best = StripCandidate{};
  return best;
}

StripCandidate StripCurveAt(const StripPoints& points, const StripShape& shape, int m, int m2) {
  StripCandidate best;
  if (m < 0 || m2 < 0 || !Admissible(points)) return best;
  const auto um = static_cast<std::size_t>(m);
  const auto um2 = static_cast<std::size_t>(m2);
  StripSplits(
      points, shape, um, um, um2, [um2](std::size_t) { return um2; },
      [&](const StripCandidate& cand) {
        if (!best.Found || cand.EstimateWss <= best.EstimateWss) best = cand;
      },
      [&] { return best.Found ? best.EstimateWss : std::numeric_limits<float>::infinity(); });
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
