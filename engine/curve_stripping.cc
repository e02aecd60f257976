#include "engine/curve_stripping.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "engine/float_exp.h"
#include "engine/float_lanes.h"
#include "engine/float_log.h"
#include "engine/model_catalog.h"
#include "engine/weighted_line.h"

namespace felk {
namespace {

// A candidate must beat this to be taken at all.
constexpr float kNoCandidateWss = 1E+15f;

using lanes::Floats;
using lanes::Mask;
using lanes::Splat;

// A batch holds every split of one phase side by side, one a lane: every m, every m2 of one m,
// or every candidate of one m (each m2 with each sign of the middle term).
constexpr std::size_t kMaxLanes = lanes::Padded(2 * (kMaxPoints + 1));
constexpr std::size_t kMaxValues = kMaxLanes * kMaxPoints;

// A phase's logarithm is defined for a positive, finite argument.
bool Defined(float left) { return left > 0 && left <= std::numeric_limits<float>::max(); }
Mask Defined(Floats left) {
  return (left > Splat(0.0f)) & (left <= Splat(std::numeric_limits<float>::max()));
}

// A faster phase must not come out slower than the term after it.
Floats KeptInOrder(Floats lambda, Floats slower) {
  return lanes::Select(lambda < slower, Splat(2.0f) * slower, lambda);
}

// The term of each lane's line y = a + b x, B = sign e^a and Lambda = |b| (kept above the rate
// slower(l) of the term after it where slower is given, and unequal to it where `distinct`), and
// its values B e^(-Lambda t(i)) at every point, point after point: values[i * lanes + l]. e^x
// is the float library's (0 where it underflows to 0); all the batch's exponentials are taken in
// one call. A lane whose B or |b| is not finite, or whose Lambda equals slower where `distinct`,
// is no longer alive; none but one whose B alone is not finite gets a call for its values then.
// x holds the arguments of the exponentials, (t.size() + 1) * lanes of them.
void LinesToTerms(const float* intercept, const float* slope, float sign, const float* slower,
                  bool distinct, std::size_t lanes, std::span<const float> t, float* b,
                  float* lambda, std::int32_t* alive, float* values, float* x) {
  const std::size_t n = t.size();
  for (std::size_t l = 0; l < lanes; l += lanes::kWidth) {
    const Floats magnitude = lanes::Abs(lanes::Load(slope + l));
    Mask live = lanes::LoadMask(alive + l) & lanes::Finite(magnitude);
    Floats lambda_l = magnitude;
    if (slower != nullptr) {
      const Floats slower_l = lanes::Load(slower + l);
      lambda_l = KeptInOrder(magnitude, slower_l);
      if (distinct) live = live & (lambda_l != slower_l);
    }
    lanes::Store(lambda + l, lambda_l);
    lanes::StoreMask(alive + l, live);
    lanes::Store(x + l, lanes::Select(live, lanes::Load(intercept + l), Floats{}));
    const Floats minus_lambda = lanes::Select(live, -lambda_l, Floats{});
    for (std::size_t i = 0; i < n; ++i)
      lanes::Store(x + (i + 1) * lanes + l, minus_lambda * Splat(t[i]));
  }
  float_exp::ExpEach(x, x, static_cast<int>((n + 1) * lanes));
  for (std::size_t l = 0; l < lanes; l += lanes::kWidth) {
    const Floats bl = Splat(sign) * lanes::Load(x + l);
    lanes::Store(b + l, bl);
    lanes::StoreMask(alive + l, lanes::LoadMask(alive + l) & lanes::Finite(bl));
    for (std::size_t i = 0; i < n; ++i)
      lanes::Store(values + i * lanes + l, bl * lanes::Load(x + (i + 1) * lanes + l));
  }
}

// The first phases of one batch: the fastest term of each lane and its Wss.
struct FirstPhases {
  alignas(16) std::array<float, kMaxLanes> B, Lambda, Wss;
  alignas(16) std::array<std::int32_t, kMaxLanes> Alive;
};

// Strips one curve into Terms terms, every split of a phase side by side. The terminal phases
// of every m come first, through ln C; for three terms the middle phases of one m at a time
// follow, through ln |C - terminal term|; last the first phases of those splits, the fastest
// term, through ln |C - slower terms| (negative for an absorption), each with its Wss. Each lane
// takes the float operations of one split worked out by itself, in the same order: the
// logarithms and exponentials of a batch are only called together and the sums of its lines
// formed side by side.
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
      if (terminal_alive_[0] != 0) FinishOneTerm(consider);
    } else if constexpr (Terms == 2) {
      FitTerminals(m_lo, std::min(m_hi, n_));
      alignas(16) std::array<std::int32_t, kMaxLanes> count;
      for (std::size_t l = 0; l < terminal_lanes_; ++l)
        count[l] = l < terminal_count_ ? static_cast<std::int32_t>(n_ - terminal_m_[l]) : 0;
      FitFirstPhases(terminal_lanes_, count.data(), terminal_values_.data(),
                     terminal_lambda_.data(), terminal_alive_.data(), phases_);
      for (std::size_t l = 0; l < terminal_count_; ++l) {
        ExponentialTerms slower;
        slower.B[2] = terminal_b_[l];
        slower.Lambda[2] = terminal_lambda_[l];
        Offer(phases_, l, slower, terminal_m_[l], 0, consider);
      }
    } else {
      FitTerminals(m_lo, std::min(m_hi, n_));
      const int signs = shape_.Extravascular ? 2 : 1;
      std::array<std::size_t, kMaxLanes> m2_top;
      for (std::size_t l = 0; l < terminal_count_; ++l)
        m2_top[l] = std::min(m2_hi(terminal_m_[l]), n_ - terminal_m_[l]);
      MiddleLogs(m2_lo, m2_top.data());
      for (std::size_t l = 0; l < terminal_count_; ++l) {
        if (terminal_alive_[l] == 0) continue;
        const std::size_t m = terminal_m_[l];
        if (!FitMiddles(l, m2_lo, m2_top[l])) continue;
        // The candidates of this m, one a lane in the order they are tried: m2, then the sign.
        const std::size_t candidates = middle_count_ * signs;
        const std::size_t lanes = lanes::Padded(candidates);
        alignas(16) std::array<std::int32_t, kMaxLanes> count, alive;
        alignas(16) std::array<float, kMaxLanes> slower, sign;
        for (std::size_t c = 0; c < lanes; ++c) {
          const bool real = c < candidates;
          const std::size_t k = real ? c / signs : 0;
          count[c] = real ? static_cast<std::int32_t>(n_ - m - middle_m2_[k]) : 0;
          alive[c] = real ? middle_alive_[k] : 0;
          slower[c] = middle_lambda_[k];
          sign[c] = MiddleSign(static_cast<int>(c % signs), signs);
        }
        // Their middle terms at every point, with their signs; the terminal term is this m's.
        for (std::size_t i = 0; i < n_; ++i) {
          const float* middle = &middle_values_[i * middle_lanes_];
          float* signed_middle = &signed_middle_[i * lanes];
          if (signs == 1) {
            std::copy(middle, middle + lanes, signed_middle);
            continue;
          }
          // Each middle lane k gives the candidate lanes 2k (negative) and 2k + 1 (positive).
          const Floats signed_pair = {-1.0f, 1.0f, -1.0f, 1.0f};
          for (std::size_t k = 0; 2 * k < lanes; k += lanes::kWidth) {
            const Floats v = lanes::Load(middle + k);
            lanes::Store(signed_middle + 2 * k, signed_pair * lanes::FirstPairs(v));
            if (2 * k + lanes::kWidth < lanes)
              lanes::Store(signed_middle + 2 * k + lanes::kWidth,
                           signed_pair * lanes::LastPairs(v));
          }
        }
        FitFirstPhases(lanes, count.data(), &terminal_values_[l], slower.data(), alive.data(),
                       phases_);
        for (std::size_t c = 0; c < candidates; ++c) {
          const std::size_t k = c / signs;
          ExponentialTerms slower_terms;
          slower_terms.B[3] = terminal_b_[l];
          slower_terms.Lambda[3] = terminal_lambda_[l];
          slower_terms.B[2] = sign[c] * middle_b_[k];
          slower_terms.Lambda[2] = middle_lambda_[k];
          Offer(phases_, c, slower_terms, m, middle_m2_[k], consider);
        }
      }
    }
  }

 private:
  // Signs of B2 tried for three terms: the extravascular models try a negative middle term
  // first.
  static float MiddleSign(int which, int signs) { return signs == 2 && which == 0 ? -1.0f : 1.0f; }

  // The terminal phases of the last m points, m = m_lo..m_hi, one a lane; one term is the
  // terminal phase of every point.
  void FitTerminals(std::size_t m_lo, std::size_t m_hi) {
    terminal_count_ = m_lo <= m_hi ? m_hi - m_lo + 1 : 0;
    terminal_lanes_ = lanes::Padded(terminal_count_);
    alignas(16) std::array<std::int32_t, kMaxLanes> first;
    for (std::size_t l = 0; l < terminal_lanes_; ++l) {
      const bool real = l < terminal_count_;
      const std::size_t m = real ? m_lo + l : 0;
      terminal_m_[l] = m;
      first[l] = static_cast<std::int32_t>(n_ - m);
      terminal_alive_[l] = real && m >= 2 && n_ - m >= c_defined_from_ ? -1 : 0;
    }
    alignas(16) std::array<float, kMaxLanes> intercept, slope;
    TrailingLines(p_.t, std::span<const float>(log_c_.data(), n_), p_.w, first.data(),
                  terminal_lanes_, intercept.data(), slope.data());
    LinesToTerms(intercept.data(), slope.data(), 1.0f, nullptr, false, terminal_lanes_, p_.t,
                 terminal_b_.data(), terminal_lambda_.data(), terminal_alive_.data(),
                 terminal_values_.data(), exp_args_.data());
  }

  // ln |C - terminal term| before the terminal phase of each lane l that is alive, at the
  // points of its middle phases of m2_lo..m2_top(l) points (ln 1 at the points before them), all
  // in one call: the one of point i is middle_logs_[middle_log_start_[l] + i], defined from
  // middle_defined_from_[l] on.
  void MiddleLogs(std::size_t m2_lo, const std::size_t* m2_top) {
    std::size_t next = 0;
    for (std::size_t l = 0; l < terminal_count_; ++l) {
      const std::size_t end = n_ - terminal_m_[l];
      if (terminal_alive_[l] == 0 || m2_lo > m2_top[l]) continue;
      const std::size_t lowest = end - m2_top[l];
      float* y = &middle_logs_[next];
      middle_log_start_[l] = next;
      next += end;
      std::fill(y, y + lowest, 1.0f);
      std::size_t defined_from = end;
      for (std::size_t i = end; i-- > lowest;) {
        float left = p_.c[i];
        left -= terminal_values_[i * terminal_lanes_ + l];
        left = std::fabs(left);
        const bool defined = Defined(left);
        y[i] = defined ? left : 1.0f;
        if (defined && defined_from == i + 1) defined_from = i;
      }
      middle_defined_from_[l] = defined_from;
    }
    float_log::LogEach(middle_logs_.data(), middle_logs_.data(), static_cast<int>(next));
  }

  // The middle phases of m2 = m2_lo..m2_hi points before the terminal phase of lane l, one a
  // lane, each rate kept above the terminal one. False when there are none.
  bool FitMiddles(std::size_t l, std::size_t m2_lo, std::size_t m2_hi) {
    middle_count_ = m2_lo <= m2_hi ? m2_hi - m2_lo + 1 : 0;
    if (middle_count_ == 0) return false;
    middle_lanes_ = lanes::Padded(middle_count_);
    const std::size_t end = n_ - terminal_m_[l];
    const std::size_t defined_from = middle_defined_from_[l];
    alignas(16) std::array<std::int32_t, kMaxLanes> first;
    for (std::size_t k = 0; k < middle_lanes_; ++k) {
      const bool real = k < middle_count_;
      middle_m2_[k] = real ? m2_lo + k : 0;
      first[k] = static_cast<std::int32_t>(end - middle_m2_[k]);
      middle_alive_[k] = real && middle_m2_[k] >= 2 && end - middle_m2_[k] >= defined_from ? -1 : 0;
    }
    alignas(16) std::array<float, kMaxLanes> intercept, slope;
    const float* y = middle_logs_.data() + middle_log_start_[l];
    TrailingLines(p_.t.first(end), std::span<const float>(y, end), p_.w.first(end), first.data(),
                  middle_lanes_, intercept.data(), slope.data());
    alignas(16) std::array<float, kMaxLanes> terminal_lambda;
    terminal_lambda.fill(terminal_lambda_[l]);
    LinesToTerms(intercept.data(), slope.data(), 1.0f, terminal_lambda.data(), false, middle_lanes_,
                 p_.t, middle_b_.data(), middle_lambda_.data(), middle_alive_.data(),
                 middle_values_.data(), exp_args_.data());
    return true;
  }

  // The first phases of `lanes` lanes of count(l) points each, which leave from the terminal
  // term and, for three terms, the middle values with their signs in signed_middle_; slower(l)
  // is the rate of the term after the first. The terminal term is terminal[i * lanes + l] for
  // two terms, and for three the one of all lanes, terminal[i * terminal_lanes_].
  void FitFirstPhases(std::size_t lanes, const std::int32_t* count, const float* terminal,
                      const float* slower, const std::int32_t* alive_before, FirstPhases& out) {
    std::int32_t most = 0;
    for (std::size_t l = 0; l < lanes; ++l) most = std::max(most, count[l]);
    for (std::size_t l = 0; l < lanes; l += lanes::kWidth)
      lanes::StoreMask(&out.Alive[l], lanes::LoadMask(alive_before + l) &
                                          (lanes::LoadMask(count + l) >= lanes::SplatMask(2)));
    // ln |C - slower terms| at each lane's points. The counts do not increase with the lane:
    // point j of the lanes that have it (with those of their block) is work_[row_start[j] + l].
    std::array<std::size_t, kMaxPoints + 1> row_start;
    row_start[0] = 0;
    for (std::int32_t j = 0; j < most; ++j) {
      const std::size_t row = row_start[static_cast<std::size_t>(j)];
      std::size_t l = 0;
      for (; l < lanes && count[l] > j; l += lanes::kWidth) {
        Floats left = Splat(p_.c[j]);
        if constexpr (Terms == 3)
          left = left - lanes::Load(&signed_middle_[static_cast<std::size_t>(j) * lanes + l]);
        left = left - TerminalAt(terminal, static_cast<std::size_t>(j), lanes, l);
        left = lanes::Abs(left);
        const Mask in = lanes::SplatMask(j) < lanes::LoadMask(count + l);
        const Mask defined = Defined(left);
        lanes::StoreMask(&out.Alive[l], lanes::LoadMask(&out.Alive[l]) & (~in | defined));
        lanes::Store(&work_[row + l], lanes::Select(in & defined, left, Splat(1.0f)));
      }
      row_start[static_cast<std::size_t>(j) + 1] = row + l;
    }
    float_log::LogEach(work_.data(), work_.data(),
                       static_cast<int>(row_start[static_cast<std::size_t>(most)]));
    alignas(16) std::array<float, kMaxLanes> intercept, slope;
    first_lines_.Lines(work_.data(), row_start.data(), count, lanes, intercept.data(),
                       slope.data());
    // The fastest term at every point, and the Wss.
    LinesToTerms(intercept.data(), slope.data(), shape_.Extravascular ? -1.0f : 1.0f, slower,
                 shape_.NeedsDistinctRates, lanes, p_.t, out.B.data(), out.Lambda.data(),
                 out.Alive.data(), work_.data(), exp_args_.data());
    for (std::size_t l = 0; l < lanes; l += lanes::kWidth) {
      Floats wss{};
      for (std::size_t i = 0; i < n_; ++i) {
        const std::size_t at = i * lanes + l;
        Floats fitted = Splat(0.0f) + lanes::Load(&work_[at]);
        if constexpr (Terms == 3) fitted = fitted + lanes::Load(&signed_middle_[at]);
        fitted = fitted + TerminalAt(terminal, i, lanes, l);
        const Floats c = Splat(p_.c[i]);
        const Floats r = lanes::Select(fitted > Splat(0.0f), c - fitted, c);
        wss = wss + Splat(p_.w[i]) * r * r;
      }
      lanes::Store(&out.Wss[l], wss);
    }
  }

  Floats TerminalAt(const float* terminal, std::size_t i, std::size_t lanes, std::size_t l) const {
    if constexpr (Terms == 3) {
      return Splat(terminal[i * terminal_lanes_]);
    } else {
      return lanes::Load(terminal + i * lanes + l);
    }
  }

  // The candidate of lane l of `phases` over the slower terms, to consider() where it was
  // formed and its Wss is finite.
  template <typename Consider>
  void Offer(const FirstPhases& phases, std::size_t l, const ExponentialTerms& slower,
             std::size_t m, std::size_t m2, Consider consider) const {
    if (phases.Alive[l] == 0 || !std::isfinite(phases.Wss[l])) return;
    StripCandidate found;
    found.Found = true;
    found.Terms = slower;
    found.Terms.TermCount = Terms;
    found.Terms.B[1] = phases.B[l];
    found.Terms.Lambda[1] = phases.Lambda[l];
    found.TerminalCount = static_cast<int>(m);
    found.MiddleCount = static_cast<int>(m2);
    found.EstimateWss = phases.Wss[l];
    found.EstimateRR = 1 - phases.Wss[l] / p_.Syy;
    consider(found);
  }

  // The one term's Wss.
  template <typename Consider>
  void FinishOneTerm(Consider consider) const {
    float wss = 0;
    for (std::size_t i = 0; i < n_; ++i) {
      float fitted = 0;
      fitted += terminal_values_[i * terminal_lanes_];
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

  // The terminal phases: terminal_count_ lanes of m, padded to terminal_lanes_.
  std::size_t terminal_count_ = 0, terminal_lanes_ = 0;
  std::array<std::size_t, kMaxLanes> terminal_m_;
  alignas(16) std::array<std::int32_t, kMaxLanes> terminal_alive_;
  alignas(16) std::array<float, kMaxLanes> terminal_b_, terminal_lambda_;
  alignas(16) std::array<float, kMaxValues> terminal_values_;

  // The middle phases of one m: middle_count_ lanes of m2, padded to middle_lanes_; B2 > 0, the
  // sign is the candidate's.
  std::array<float, kMaxValues> middle_logs_;
  std::array<std::size_t, kMaxLanes> middle_log_start_, middle_defined_from_;
  std::size_t middle_count_ = 0, middle_lanes_ = 0;
  std::array<std::size_t, kMaxLanes> middle_m2_;
  alignas(16) std::array<std::int32_t, kMaxLanes> middle_alive_;
  alignas(16) std::array<float, kMaxLanes> middle_b_, middle_lambda_;
  alignas(16) std::array<float, kMaxValues> middle_values_;

  // The candidates' middle terms, candidate after candidate at each point, and the working
  // values of their first phases.
  alignas(16) std::array<float, kMaxValues> signed_middle_, work_;
  alignas(16) std::array<float, kMaxValues + kMaxLanes> exp_args_;
  FirstPhases phases_;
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
