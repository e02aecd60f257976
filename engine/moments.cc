#include "engine/moments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/fit_workspace.h"
#include "engine/spline_area.h"

namespace felk {
namespace {

constexpr std::size_t kMaxMomentPoints = kMaxSplinePoints;

// Critical correlation coefficients for windows of 3, 4 and 5 points.
constexpr float CriticalR(int m) { return m == 3 ? 0.997f : m == 4 ? 0.95f : 0.878f; }

struct WindowFit {
  float slope = 0;
  float intercept = 0;
  float r = 0;
};

enum class WindowStatus { kOk, kUndefinedLog, kEqualTimes };

// ln C of the points the windows of 3, 4 and 5 points take from one end of the curve, each
// taken once, when a window first needs it (C > 0).
class WindowLogs {
 public:
  WindowLogs(std::span<const float> c, bool from_end)
      : c_(c), first_(from_end ? c.size() - std::min<std::size_t>(5, c.size()) : 0) {}
  float At(std::size_t j) {
    const std::size_t i = j - first_;
    if (!known_[i]) {
      ln_[i] = std::log(c_[j]);
      known_[i] = true;
    }
    return ln_[i];
  }

 private:
  std::span<const float> c_;
  std::size_t first_;  // the point ln_[0] belongs to
  std::array<float, 5> ln_{};
  std::array<bool, 5> known_{};
};

// ln C against t over points [first, first + m).
WindowStatus FitWindow(std::span<const float> t, std::span<const float> c, WindowLogs& logs,
                       std::size_t first, int m, WindowFit& fit) {
  float sx = 0, sxx = 0, sy = 0, syy = 0, sxy = 0;
  for (std::size_t j = first; j < first + static_cast<std::size_t>(m); ++j) {
    if (!(c[j] > 0)) return WindowStatus::kUndefinedLog;
    const float x = t[j];
    const float y = logs.At(j);
    sx += x;
    sxx += x * x;
    sy += y;
    syy += y * y;
    sxy += x * y;
  }
  const float n = static_cast<float>(m);
  const float lxx = sxx - sx * sx / n;
  const float lyy = syy - sy * sy / n;
  const float lxy = sxy - sx * sy / n;
  if (!(lxx > 0)) return WindowStatus::kEqualTimes;
  fit.slope = lxy / lxx;
  fit.intercept = sy / n - fit.slope * sx / n;
  // Concentrations that are all equal give no correlation; such a window is never taken.
  // Rounding can carry an exact exponential just past -1; r never leaves [-1, 1].
  fit.r = lyy > 0 ? std::clamp(lxy / std::sqrt(lxx * lyy), -1.0f, 1.0f) : 0;
  return WindowStatus::kOk;
}

// The window search shared by both regressions; `from_end` picks the last m points.
struct WindowSearch {
  LogRegressionResult result;
  WindowStatus status = WindowStatus::kOk;
  WindowFit chosen;
};

WindowSearch SearchWindows(std::span<const float> t, std::span<const float> c, bool from_end) {
  WindowSearch search;
  WindowLogs logs(c, from_end);
  float best_abs_r = 0;
  bool have = false;
  for (int m = 3; m <= 5; ++m) {
    if (static_cast<std::size_t>(m) > t.size()) break;
    const std::size_t first = from_end ? t.size() - static_cast<std::size_t>(m) : 0;
    WindowFit fit;
    search.status = FitWindow(t, c, logs, first, m, fit);
    if (search.status != WindowStatus::kOk) return search;
    search.result.r = fit.r;
    if (std::fabs(fit.r) >= CriticalR(m)) {
      search.chosen = fit;
      have = true;
      break;
    }
    if (std::fabs(fit.r) > best_abs_r) {
      best_abs_r = std::fabs(fit.r);
      search.chosen = fit;
      have = true;
    }
  }
  search.result.ok = have;
  return search;
}

MomentsFailure FailureOf(WindowStatus status) {
  return status == WindowStatus::kUndefinedLog ? MomentsFailure::kUndefinedLogarithm
                                               : MomentsFailure::kEqualTimes;
}

// E_n = integral over u in [0, h] of u^n e^(-lambda u), n = 0, 1, 2. A power series where
// lambda h is small (the closed forms cancel there), the closed forms elsewhere.
std::array<double, 3> ExponentialMoments(double lambda, double h) {
  const double x = lambda * h;
  std::array<double, 3> e{};
  if (x < 0.5) {
    for (int n = 0; n <= 2; ++n) {
      double term = 1, sum = 0;  // term = (-x)^k / k!
      for (int k = 0; k < 40 && std::fabs(term) > 1e-18; ++k) {
        sum += term / (n + k + 1);
        term *= -x / (k + 1);
      }
      e[static_cast<std::size_t>(n)] = sum * std::pow(h, n + 1);
    }
    return e;
  }
  const double tail = std::exp(-x);
  e[0] = -std::expm1(-x) / lambda;
  e[1] = (e[0] - h * tail) / lambda;
  e[2] = (2 * e[1] - h * h * tail) / lambda;
  return e;
}

// The shares of S0, S1 and S2 between (t0, c0) and (t1, c1) without the spline: under the
// exponential through both points when both are positive and the curve falls, else the
// trapezoids of C, t C and t^2 C.
std::array<double, 3> TrapezoidShares(double t0, double c0, double t1, double c1, bool& log) {
  const double h = t1 - t0;
  log = c0 > 0 && c1 > 0 && c1 < c0;
  if (!log) {
    return {h * (c0 + c1) / 2, h * (t0 * c0 + t1 * c1) / 2,
            h * (t0 * t0 * c0 + t1 * t1 * c1) / 2};
  }
  const std::array<double, 3> e = ExponentialMoments(std::log(c0 / c1) / h, h);
  return {c0 * e[0], c0 * (t0 * e[0] + e[1]), c0 * (t0 * t0 * e[0] + 2 * t0 * e[1] + e[2])};
}

// The spline system of `t`, kept for the next curve: the subjects of a study are mostly
// sampled at the same times, and the system depends on the times alone (their bits).
const SplineSystem& SystemOfTimes(std::span<const float> t) {
  struct Kept {
    std::array<float, kMaxMomentPoints> times{};
    std::size_t count = 0;
    SplineSystem system{std::span<const float>()};
  };
  thread_local Kept kept;
  const std::size_t count = std::min(t.size(), kMaxMomentPoints);
  if (kept.count != t.size() ||
      std::memcmp(kept.times.data(), t.data(), count * sizeof(float)) != 0) {
    std::copy_n(t.begin(), count, kept.times.begin());
    kept.count = t.size();
    kept.system = SplineSystem(t);
  }
  return kept.system;
}

// The areas from the first to the last point under C, t C and t^2 C: the not-a-knot splines
// through the three, except on an interval where the spline of C goes below zero. There all
// three shares come from TrapezoidShares, and the interval is listed in `mended`. (The splines
// of t C and t^2 C may dip slightly below zero next to a zero at time 0; that is their shape
// there, not a fault of the curve.)
std::array<std::optional<float>, 3> MomentAreas(std::span<const float> t,
                                                const std::array<float, kMaxMomentPoints>& c,
                                                std::size_t n,
                                                std::vector<MendedInterval>& mended) {
  std::array<SplinePieces, 3> splines;
  const SplineSystem& system = SystemOfTimes(t.first(n));
  if (!system.Valid()) return {};
  std::array<float, kMaxMomentPoints> ty, tty;
  for (std::size_t j = 0; j < n; ++j) {
    ty[j] = c[j] * t[j];
    tty[j] = ty[j] * t[j];
  }
  // Only the spline of C is mended where it goes below zero.
  if (!system.MomentPieces(std::span<const float>(c.data(), n),
                           std::span<const float>(ty.data(), n),
                           std::span<const float>(tty.data(), n), splines)) {
    return {};
  }
  const SplinePieces& conc = splines[0];
  if (std::none_of(conc.below_zero.begin(), conc.below_zero.end(), [](bool b) { return b; }))
    return {splines[0].total, splines[1].total, splines[2].total};

  std::array<float, 3> sums{};
  for (std::size_t j = 1; j < n; ++j) {
    if (!conc.below_zero[j]) {
      for (std::size_t moment = 0; moment < 3; ++moment) sums[moment] += splines[moment].area[j];
      continue;
    }
    bool log = false;
    const std::array<double, 3> shares = TrapezoidShares(t[j - 1], c[j - 1], t[j], c[j], log);
    for (std::size_t moment = 0; moment < 3; ++moment)
      sums[moment] += static_cast<float>(shares[moment]);
    mended.push_back({t[j - 1], t[j], log});
  }
  std::array<std::optional<float>, 3> areas;
  for (std::size_t moment = 0; moment < 3; ++moment) {
    if (std::isfinite(sums[moment])) areas[moment] = sums[moment];
  }
  return areas;
}

}  // namespace

LogRegressionResult TerminalSlope(std::span<const float> t, std::span<const float> c) {
  WindowSearch search = SearchWindows(t, c, /*from_end=*/true);
  if (search.result.ok) search.result.value = std::fabs(search.chosen.slope);
  return search.result;
}

LogRegressionResult InitialConcentration(std::span<const float> t, std::span<const float> c) {
  WindowSearch search = SearchWindows(t, c, /*from_end=*/false);
  // The intercept is ln C at t = 0, so its exponential is the concentration extrapolated back to
  // time zero.
  if (search.result.ok) search.result.value = std::exp(search.chosen.intercept);
  return search.result;
}

MomentsResult StatisticalMoments(std::span<const float> t, std::span<const float> c,
                                 int route_code, float infusion_time) {
  MomentsResult out;
  const std::size_t measured = t.size();
  if (measured < 3 || measured + 1 > kMaxMomentPoints || c.size() != measured) {
    out.failure = MomentsFailure::kTooFewPoints;
    return out;
  }
  for (std::size_t j = 1; j < measured; ++j) {
    if (t[j] == t[j - 1]) {
      out.failure = MomentsFailure::kEqualTimes;
      return out;
    }
  }

  const WindowSearch terminal = SearchWindows(t, c, /*from_end=*/true);
  if (terminal.status != WindowStatus::kOk) {
    out.failure = FailureOf(terminal.status);
    return out;
  }
  const float k = std::fabs(terminal.chosen.slope);
  out.correlation_r = terminal.result.r;
  if (!terminal.result.ok || !(k > 0) || !std::isfinite(k)) {
    out.failure = MomentsFailure::kNoTerminalRate;
    return out;
  }

  // Working copy with room for the time-zero point in front.
  std::array<float, kMaxMomentPoints> tw{}, yw{};
  std::size_t n = 0;
  auto insert_front = [&](float conc) {
    tw[0] = 0;
    yw[0] = conc;
    n = 1;
  };
  switch (route_code) {
    case 0:
      if (t[0] != 0) {
        const WindowSearch initial = SearchWindows(t, c, /*from_end=*/false);
        if (initial.status != WindowStatus::kOk || !initial.result.ok) {
          out.failure = initial.status != WindowStatus::kOk
                            ? FailureOf(initial.status)
                            : MomentsFailure::kNoInitialConcentration;
          return out;
        }
        const float c0 = std::exp(initial.chosen.intercept);
        out.correlation_r = initial.result.r;
        out.p5 = c0;
        insert_front(c0);
      }
      break;
    case 1:
      if (t[0] != 0) insert_front(0);
      out.p5 = infusion_time;
      break;
    default:
      // Data that already start at time 0 need no point there; a second one would give the
      // spline an interval of length 0.
      if (c[0] != 0 && t[0] != 0) insert_front(0);
      break;
  }
  for (std::size_t j = 0; j < measured; ++j, ++n) {
    tw[n] = t[j];
    yw[n] = c[j];
  }
  if (n < 4) {
    out.failure = MomentsFailure::kTooFewPoints;
    return out;
  }
  const std::span<const float> times(tw.data(), n);
  const float t_last = tw[n - 1];
  const float c_last = yw[n - 1];

  const std::array<std::optional<float>, 3> areas = MomentAreas(times, yw, n, out.mended);
  if (!areas[0] || !areas[1] || !areas[2]) {
    out.failure = MomentsFailure::kUndefinedArea;
    return out;
  }
  out.s0 = c_last / k + *areas[0];
  out.s1 = t_last * c_last / k + c_last / (k * k) + *areas[1];
  out.s2 = (2 / (k * k * k) + 2 * t_last / (k * k) + t_last * t_last / k) * c_last + *areas[2];
  out.k = k;
  if (!std::isfinite(out.s0) || !std::isfinite(out.s1) || !std::isfinite(out.s2)) {
    out.failure = MomentsFailure::kUndefinedArea;
    out.s0 = out.s1 = out.s2 = out.k = 0;
  }
  return out;
}

MomentsResult StatisticalMoments(FitWorkspace& ws) {
  const auto n = static_cast<std::size_t>(std::clamp(ws.PairCount, 0, kMaxPoints));
  const MomentsResult result =
      StatisticalMoments(std::span<const float>(ws.Times.data() + 1, n),
                         std::span<const float>(ws.Concentrations.data() + 1, n), ws.RouteCode,
                         ws.InfusionTime);
  // On failure the workspace keeps its earlier correlation.
  if (result.ok()) ws.CorrelationR = result.correlation_r;
  return result;
}

}  // namespace felk
