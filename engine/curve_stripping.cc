#include "engine/curve_stripping.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "engine/float_exp.h"
#include "engine/float_log.h"
#include "engine/model_catalog.h"
#include "engine/weighted_line.h"

namespace felk {
namespace {

// A candidate must beat this to be taken at all.
constexpr float kNoCandidateWss = 1E+15f;

// A batch holds every split of one phase at once: every m (or every m2 of one m), each with up
// to two signs of the middle term.
constexpr std::size_t kMaxLanes = 2 * (kMaxPoints + 1);

// A phase's logarithm is defined for a positive, finite argument.
bool Defined(float left) { return left > 0 && left <= std::numeric_limits<float>::max(); }

// The values B e^(-Lambda t(i)) of one term per lane at every point, lane after lane: rows[l * n
// + i]. e^x is the float library's (0 where it underflows to 0). A lane that is not alive gets
// e^0 in place of its values, and no call for them.
void TermRows(const float* b, const float* lambda, const bool* alive, std::size_t lanes,
              std::span<const float> t, float* rows) {
  const std::size_t n = t.size();
  for (std::size_t l = 0; l < lanes; ++l) {
    const float minus_lambda = alive[l] ? -lambda[l] : 0.0f;
    for (std::size_t i = 0; i < n; ++i) rows[l * n + i] = minus_lambda * t[i];
  }
  float_exp::ExpEach(rows, rows, static_cast<int>(lanes * n));
  for (std::size_t l = 0; l < lanes; ++l)
    for (std::size_t i = 0; i < n; ++i) rows[l * n + i] = b[l] * rows[l * n + i];
}

// B = sign e^a and Lambda = |b| of each line y = a + b x of the lanes that are alive; a lane
// whose B or Lambda is not finite is no longer alive.
void TakeLines(const StraightLine* lines, float sign, std::size_t lanes, float* b, float* lambda,
               bool* alive) {
  std::array<float, kMaxLanes> e{};
  for (std::size_t l = 0; l < lanes; ++l) e[l] = alive[l] ? lines[l].Intercept : 0.0f;
  float_exp::ExpEach(e.data(), e.data(), static_cast<int>(lanes));
  for (std::size_t l = 0; l < lanes; ++l) {
    b[l] = sign * e[l];
    lambda[l] = std::fabs(lines[l].Slope);
    alive[l] = alive[l] && std::isfinite(b[l]) && std::isfinite(lambda[l]);
  }
}

// A faster phase must not come out slower than the term after it.
float KeptInOrder(float lambda, float slower) { return lambda < slower ? 2 * slower : lambda; }

// Strips one curve into Terms terms, every split of a phase at once. The terminal phases of
// every m come first; for three terms the middle phases of one m at a time follow (their
// logarithms, ln |C - terminal term|, belong to the m); last the first phases of those splits,
// the fastest term, ln |C - slower terms|, negative for an absorption, each with its Wss. Each
// split takes the float operations, in the order, of one line and one Wss worked out by
// itself: the logarithms and exponentials of a batch are only called together, the sums of its
// lines formed side by side.
template <int Terms>
class Stripper {
 public:
  Stripper(const StripPoints& p, const StripShape& shape)
      : p_(p), shape_(shape), n_(p.t.size()), first_lines_(p.t, p.w) {
    for (std::size_t i = 0; i < n_; ++i) log_c_[i] = Defined(p_.c[i]) ? p_.c[i] : 1.0f;
    float_log::LogEach(log_c_.data(), log_c_.data(), static_cast<int>(n_));
    c_defined_from_ = n_;
    while (c_defined_from_ > 0 && Defined(p_.c[c_defined_from_ - 1])) --c_defined_from_;
  }

  // Every split with m in [m_lo, m_hi] and, for three terms, m2 in [m2_lo, m2_hi(m)], in that
  // order (for three terms the extravascular models try a negative middle term first); each
  // candidate that could be formed goes to consider(candidate).
  template <typename M2High, typename Consider>
  void ForSplits(std::size_t m_lo, std::size_t m_hi, std::size_t m2_lo, M2High m2_hi,
                 Consider consider) {
    if constexpr (Terms == 1) {
      FitTerminals(n_, n_);
      if (terminal_alive_[0]) FinishOneTerm(consider);
    } else {
      FitTerminals(m_lo, std::min(m_hi, n_));
      if constexpr (Terms == 2) {
        std::size_t lanes = 0;
        for (std::size_t l = 0; l < terminal_lanes_; ++l) {
          if (!terminal_alive_[l]) continue;
          const std::size_t m = terminal_m_[l];
          Candidate& cand = candidates_[lanes++];
          cand.Count = n_ - m;
          cand.Terminal = &terminal_rows_[l * n_];
          cand.Slower.B[2] = terminal_b_[l];
          cand.Slower.Lambda[2] = terminal_lambda_[l];
          cand.M = m;
          cand.M2 = 0;
        }
        EvaluateCandidates(lanes, consider);
      } else {
        for (std::size_t l = 0; l < terminal_lanes_; ++l) {
          if (!terminal_alive_[l]) continue;
          const std::size_t m = terminal_m_[l];
          FitMiddles(l, m2_lo, std::min(m2_hi(m), n_ - m));
          std::size_t lanes = 0;
          for (std::size_t k = 0; k < middle_lanes_; ++k) {
            if (!middle_alive_[k]) continue;
            for (int s = 0; s < MiddleSignCount(); ++s) {
              const float sign = MiddleSign(s);
              Candidate& cand = candidates_[lanes++];
              cand.Count = n_ - m - middle_m2_[k];
              cand.Terminal = &terminal_rows_[l * n_];
              cand.Middle = &middle_rows_[k * n_];
              cand.MiddleSign = sign;
              cand.Slower.B[3] = terminal_b_[l];
              cand.Slower.Lambda[3] = terminal_lambda_[l];
              cand.Slower.B[2] = sign * middle_b_[k];
              cand.Slower.Lambda[2] = middle_lambda_[k];
              cand.M = m;
              cand.M2 = middle_m2_[k];
            }
          }
          EvaluateCandidates(lanes, consider);
        }
      }
    }
  }

 private:
  // One split's first phase: its points and the slower terms it leaves from.
  struct Candidate {
    std::size_t Count = 0;            // points of the first phase
    const float* Terminal = nullptr;  // the terminal term at every point
    const float* Middle = nullptr;    // |B2| e^(-Lambda2 t) at every point (three terms)
    float MiddleSign = 1;
    ExponentialTerms Slower;  // the slower terms
    std::size_t M = 0, M2 = 0;
  };

  // Signs of B2 tried for three terms: the extravascular models try a negative middle term
  // first.
  int MiddleSignCount() const { return Terms == 3 && shape_.Extravascular ? 2 : 1; }
  float MiddleSign(int which) const {
    return MiddleSignCount() == 2 && which == 0 ? -1.0f : 1.0f;
  }

  // The terminal phases of the last m points, m = m_lo..m_hi, through ln C; one term is the
  // terminal phase of every point.
  void FitTerminals(std::size_t m_lo, std::size_t m_hi) {
    terminal_lanes_ = m_lo <= m_hi ? m_hi - m_lo + 1 : 0;
    if (terminal_lanes_ == 0) return;
    std::array<std::size_t, kMaxLanes> first;
    for (std::size_t l = 0; l < terminal_lanes_; ++l) {
      const std::size_t m = m_lo + l;
      terminal_m_[l] = m;
      first[l] = n_ - m;
      terminal_alive_[l] = m >= 2 && first[l] >= c_defined_from_;
    }
    std::array<StraightLine, kMaxLanes> lines;
    TrailingLines(p_.t, std::span<const float>(log_c_.data(), n_), p_.w,
                  std::span<const std::size_t>(first.data(), terminal_lanes_), lines.data());
    TakeLines(lines.data(), 1.0f, terminal_lanes_, terminal_b_.data(), terminal_lambda_.data(),
              terminal_alive_.data());
    TermRows(terminal_b_.data(), terminal_lambda_.data(), terminal_alive_.data(), terminal_lanes_,
             p_.t, terminal_rows_.data());
  }

  // The middle phases of m2 = m2_lo..m2_hi points before the terminal phase of lane l, through
  // ln |C - terminal term|, each rate kept above the terminal one.
  void FitMiddles(std::size_t l, std::size_t m2_lo, std::size_t m2_hi) {
    middle_lanes_ = m2_lo <= m2_hi ? m2_hi - m2_lo + 1 : 0;
    if (middle_lanes_ == 0) return;
    const std::size_t end = n_ - terminal_m_[l];
    const float* terminal = &terminal_rows_[l * n_];
    std::array<std::size_t, kMaxLanes> first;
    for (std::size_t k = 0; k < middle_lanes_; ++k) {
      middle_m2_[k] = m2_lo + k;
      first[k] = end - middle_m2_[k];
    }
    const std::size_t lowest = first[middle_lanes_ - 1];
    // ln |C - terminal term| is defined at every point from defined_from to the end.
    std::array<float, kMaxPoints> y;
    std::size_t defined_from = end;
    for (std::size_t i = end; i-- > lowest;) {
      float left = p_.c[i];
      left -= terminal[i];
      left = std::fabs(left);
      const bool defined = Defined(left);
      y[i] = defined ? left : 1.0f;
      if (defined && defined_from == i + 1) defined_from = i;
    }
    float_log::LogEach(y.data() + lowest, y.data() + lowest, static_cast<int>(end - lowest));
    for (std::size_t k = 0; k < middle_lanes_; ++k)
      middle_alive_[k] = middle_m2_[k] >= 2 && first[k] >= defined_from;
    std::array<StraightLine, kMaxLanes> lines;
    TrailingLines(p_.t.first(end), std::span<const float>(y.data(), end), p_.w.first(end),
                  std::span<const std::size_t>(first.data(), middle_lanes_), lines.data());
    TakeLines(lines.data(), 1.0f, middle_lanes_, middle_b_.data(), middle_lambda_.data(),
              middle_alive_.data());
    for (std::size_t k = 0; k < middle_lanes_; ++k)
      middle_lambda_[k] = KeptInOrder(middle_lambda_[k], terminal_lambda_[l]);
    TermRows(middle_b_.data(), middle_lambda_.data(), middle_alive_.data(), middle_lanes_, p_.t,
             middle_rows_.data());
  }

  // The first phases of candidates_[0..lanes-1] (their counts not increasing) and the Wss of
  // each; every candidate formed goes to consider() in lane order.
  template <typename Consider>
  void EvaluateCandidates(std::size_t lanes, Consider consider) {
    if (lanes == 0) return;
    // The slower terms at every point, point after point: slower_[i * lanes + l].
    for (std::size_t i = 0; i < n_; ++i) {
      for (std::size_t l = 0; l < lanes; ++l) {
        const Candidate& cand = candidates_[l];
        if constexpr (Terms == 3) signed_middle_[i * lanes + l] = cand.MiddleSign * cand.Middle[i];
        terminal_[i * lanes + l] = cand.Terminal[i];
      }
    }
    // ln |C - slower terms| at the first phase's points.
    std::array<bool, kMaxLanes> alive;
    const std::size_t most = candidates_[0].Count;
    for (std::size_t l = 0; l < lanes; ++l) alive[l] = candidates_[l].Count >= 2;
    for (std::size_t j = 0; j < most; ++j) {
      for (std::size_t l = 0; l < lanes; ++l) {
        float left = p_.c[j];
        if constexpr (Terms == 3) left -= signed_middle_[j * lanes + l];
        left -= terminal_[j * lanes + l];
        left = std::fabs(left);
        const bool in_phase = j < candidates_[l].Count;
        alive[l] = alive[l] && (!in_phase || Defined(left));
        y_[j * lanes + l] = in_phase && Defined(left) ? left : 1.0f;
      }
    }
    float_log::LogEach(y_.data(), y_.data(), static_cast<int>(most * lanes));
    std::array<std::size_t, kMaxLanes> count;
    for (std::size_t l = 0; l < lanes; ++l) count[l] = candidates_[l].Count;
    std::array<StraightLine, kMaxLanes> lines;
    first_lines_.Lines(y_.data(), std::span<const std::size_t>(count.data(), lanes), lines.data());
    std::array<float, kMaxLanes> b, lambda;
    TakeLines(lines.data(), shape_.Extravascular ? -1.0f : 1.0f, lanes, b.data(), lambda.data(),
              alive.data());
    for (std::size_t l = 0; l < lanes; ++l) {
      const float slower = candidates_[l].Slower.Lambda[2];
      lambda[l] = KeptInOrder(lambda[l], slower);
      alive[l] = alive[l] && (!shape_.NeedsDistinctRates || lambda[l] != slower);
    }
    // The fastest term at every point, and the Wss.
    for (std::size_t i = 0; i < n_; ++i)
      for (std::size_t l = 0; l < lanes; ++l) y_[i * lanes + l] = (alive[l] ? -lambda[l] : 0.0f) * p_.t[i];
    float_exp::ExpEach(y_.data(), y_.data(), static_cast<int>(n_ * lanes));
    std::array<float, kMaxLanes> wss{};
    for (std::size_t i = 0; i < n_; ++i) {
      const float c = p_.c[i], w = p_.w[i];
      for (std::size_t l = 0; l < lanes; ++l) {
        float fitted = 0;
        fitted += b[l] * y_[i * lanes + l];
        if constexpr (Terms == 3) fitted += signed_middle_[i * lanes + l];
        fitted += terminal_[i * lanes + l];
        const float r = fitted > 0 ? c - fitted : c;
        wss[l] += w * r * r;
      }
    }
    for (std::size_t l = 0; l < lanes; ++l) {
      if (!alive[l] || !std::isfinite(wss[l])) continue;
      const Candidate& cand = candidates_[l];
      StripCandidate found;
      found.Found = true;
      found.Terms = cand.Slower;
      found.Terms.TermCount = Terms;
      found.Terms.B[1] = b[l];
      found.Terms.Lambda[1] = lambda[l];
      found.TerminalCount = static_cast<int>(cand.M);
      found.MiddleCount = static_cast<int>(cand.M2);
      found.EstimateWss = wss[l];
      found.EstimateRR = 1 - wss[l] / p_.Syy;
      consider(found);
    }
  }

  // The one term's Wss.
  template <typename Consider>
  void FinishOneTerm(Consider consider) {
    float wss = 0;
    for (std::size_t i = 0; i < n_; ++i) {
      float fitted = 0;
      fitted += terminal_rows_[i];
      const float r = fitted > 0 ? p_.c[i] - fitted : p_.c[i];
      wss += p_.w[i] * r * r;
    }
    if (!std::isfinite(wss)) return;
    StripCandidate found;
    found.Found = true;
    found.Terms.TermCount = 1;
    found.Terms.B[1] = terminal_b_[0];
    found.Terms.Lambda[1] = terminal_lambda_[0];
    found.EstimateWss = wss;
    found.EstimateRR = 1 - wss / p_.Syy;
    consider(found);
  }

  const StripPoints& p_;
  const StripShape& shape_;
  const std::size_t n_;
  LeadingLines first_lines_;
  // ln C where it is defined; C is defined at every point from c_defined_from_ on.
  std::array<float, kMaxPoints> log_c_;
  std::size_t c_defined_from_ = 0;

  std::size_t terminal_lanes_ = 0;
  std::array<std::size_t, kMaxLanes> terminal_m_;
  std::array<bool, kMaxLanes> terminal_alive_;
  std::array<float, kMaxLanes> terminal_b_, terminal_lambda_;
  std::array<float, kMaxLanes * kMaxPoints> terminal_rows_;

  std::size_t middle_lanes_ = 0;
  std::array<std::size_t, kMaxLanes> middle_m2_;
  std::array<bool, kMaxLanes> middle_alive_;
  std::array<float, kMaxLanes> middle_b_, middle_lambda_;  // B2 > 0: the sign is the candidate's
  std::array<float, kMaxLanes * kMaxPoints> middle_rows_;

  std::array<Candidate, kMaxLanes> candidates_;
  std::array<float, kMaxLanes * kMaxPoints> signed_middle_, terminal_, y_;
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
      });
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
