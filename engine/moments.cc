/*
 * Computes the area under a concentration curve and its first two time moments, each as a spline
 * integral over the samples plus an exponential tail to infinity. A log-linear regression over the
 * last points gives the tail's rate k, so it must succeed before any moment is formed. Depending
 * on the route, a point at time zero is put in front, for route 0 from a second regression over
 * the first points. The regressions share SearchWindows, and the workspace overload just adapts
 * the 1-based arrays.
 */
#include "engine/moments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "engine/fit_workspace.h"
#include "engine/spline_area.h"

namespace felk {
namespace {

constexpr std::size_t kMaxMomentPoints = 31;  // 30 samples and an inserted time-zero point

// Critical correlation coefficients for windows of 3, 4 and 5 points.
constexpr float CriticalR(int m) { return m == 3 ? 0.997f : m == 4 ? 0.95f : 0.878f; }

struct WindowFit {
  float slope = 0;
  float intercept = 0;
  float r = 0;
};

enum class WindowStatus { kOk, kUndefinedLog, kEqualTimes };

// ln C against t over points [first, first + m).
WindowStatus FitWindow(std::span<const float> t, std::span<const float> c, std::size_t first,
                       int m, WindowFit& fit) {
  float sx = 0, sxx = 0, sy = 0, syy = 0, sxy = 0;
  for (std::size_t j = first; j < first + static_cast<std::size_t>(m); ++j) {
    // Written as a negation so that NaN is rejected along with zero and negative values.
    if (!(c[j] > 0)) return WindowStatus::kUndefinedLog;
    const float x = t[j];
    const float y = std::log(c[j]);
    sx += x;
    sxx += x * x;
    sy += y;
    syy += y * y;
    sxy += x * y;
  }
  const float n = static_cast<float>(m);
  // Sums of squares about the mean: for t = 1, 2, 3, sx = 6 and sxx = 14, so lxx = 14 - 36 / 3 =
  // 2.
  const float lxx = sxx - sx * sx / n;
  const float lyy = syy - sy * sy / n;
  const float lxy = sxy - sx * sy / n;
  // Must come before the divisions by lxx; it also catches a spread lost entirely to rounding.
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

// Tries 3, 4, then 5 points from one end and stops at the first window whose |r| reaches its
// critical value; failing that, the largest |r| wins. With |r| = 0.99 for 3 points (below 0.997)
// and 0.96 for 4 (above 0.95), the 4-point window is taken although its |r| is smaller.
WindowSearch SearchWindows(std::span<const float> t, std::span<const float> c, bool from_end) {
  WindowSearch search;
  float best_abs_r = 0;
  bool have = false;
  for (int m = 3; m <= 5; ++m) {
    // With fewer than 3 points no window is fitted: the status stays kOk but result.ok is false,
    // so callers have to check both.
    if (static_cast<std::size_t>(m) > t.size()) break;
    const std::size_t first = from_end ? t.size() - static_cast<std::size_t>(m) : 0;
    WindowFit fit;
    search.status = FitWindow(t, c, first, m, fit);
    // Leaves result.ok false even when a smaller window had already given a candidate.
    if (search.status != WindowStatus::kOk) return search;
    search.result.r = fit.r;
    if (std::fabs(fit.r) >= CriticalR(m)) {
      search.chosen = fit;
      have = true;
      break;
    }
    // The strict comparison keeps the smaller window on a tie and never accepts r = 0.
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
  // One place is kept free for the time-zero point, hence measured + 1.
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

  // Fitted on the measured data before any insertion, since an inserted concentration of 0 has no
  // logarithm.
  const WindowSearch terminal = SearchWindows(t, c, /*from_end=*/true);
  if (terminal.status != WindowStatus::kOk) {
    out.failure = FailureOf(terminal.status);
    return out;
  }
  const float k = std::fabs(terminal.chosen.slope);
  out.correlation_r = terminal.result.r;
  // A flat curve gives k = 0, and every tail term below divides by k.
  if (!terminal.result.ok || !(k > 0) || !std::isfinite(k)) {
    out.failure = MomentsFailure::kNoTerminalRate;
    return out;
  }

  // Working copy with room for the time-zero point in front.
  std::array<float, kMaxMomentPoints> tw{}, yw{};
  // Next free place in the working copy; insert_front moves it to 1, so the samples are copied in
  // behind the inserted point.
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
        // From here the reported r belongs to the initial regression and replaces the terminal
        // one.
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
  // Three samples suffice only when a time-zero point was added.
  if (n < 4) {
    out.failure = MomentsFailure::kTooFewPoints;
    return out;
  }
  const std::span<const float> times(tw.data(), n);
  const float t_last = tw[n - 1];
  const float c_last = yw[n - 1];

  std::optional<float> area = SplineArea(times, std::span<const float>(yw.data(), n));
  if (!area) {
    out.failure = MomentsFailure::kUndefinedArea;
    return out;
  }
  // The tail beyond the last sample is the integral of c_last e^(-k (t - t_last)), which is c_last
  // / k: 2 / 0.5 = 4.
  out.s0 = c_last / k + *area;

  // yw is overwritten with t C here and with t^2 C after the second pass, so the order of the
  // three areas matters.
  for (std::size_t j = 0; j < n; ++j) yw[j] *= tw[j];
  area = SplineArea(times, std::span<const float>(yw.data(), n));
  if (!area) {
    out.failure = MomentsFailure::kUndefinedArea;
    return out;
  }
  // Tail of t C: with t_last = 10, c_last = 2 and k = 0.5 it is 40 + 8 = 48.
  out.s1 = t_last * c_last / k + c_last / (k * k) + *area;

  for (std::size_t j = 0; j < n; ++j) yw[j] *= tw[j];
  area = SplineArea(times, std::span<const float>(yw.data(), n));
  if (!area) {
    out.failure = MomentsFailure::kUndefinedArea;
    return out;
  }
  // Tail of t^2 C; the same numbers give (16 + 80 + 200) * 2 = 592.
  out.s2 = (2 / (k * k * k) + 2 * t_last / (k * k) + t_last * t_last / k) * c_last + *area;
  out.k = k;
  // A very small k can overflow the tails in single precision; the moments and k are then zeroed
  // together so no partial set is returned.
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
