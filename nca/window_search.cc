/*
 * Finds the terminal log-linear phase of a curve. LambdaZCandidates filters the observed points,
 * and ChooseWindow then fits lines through the last n of them, either for the one window the
 * options fix or for each length from 3 up. Both paths accept only a falling line and otherwise
 * return a reason. Windows end at the last candidate, so the candidates must be in time order.
 */
#include "nca/window_search.h"

#include <algorithm>
#include <cmath>

#include "codes/study_codes.h"

namespace felk::nca {
namespace {

constexpr double kBestWindowTolerance = 1e-4;  // adjusted R^2 within this of the best is as good

// A typed time matches a sampling time when both are the same single-precision number.
bool SameTime(double typed, double sampled) {
  // Sampling times originate as floats: a typed 0.1 differs from 0.1f widened to double, yet both
  // narrow to the same float.
  return static_cast<float>(typed) == static_cast<float>(sampled);
}

// The window the options fix: the last N candidates, or every one from the start time.
WindowChoice FixedWindow(const std::vector<Point>& candidates, const NcaOptions& options) {
  WindowChoice choice;
  const std::size_t n = options.lambda_z_points ? static_cast<std::size_t>(*options.lambda_z_points)
                                                : candidates.size();
  // With only a start time, n is the candidate count, so just the minimum of 3 can fail.
  if (candidates.size() < n || n < 3) {
    choice.why =
        "fewer than " + std::to_string(std::max<std::size_t>(n, 3)) + " points for lambda-z";
  } else if (LogLine line = FitLogLine(LastPoints(candidates, n)); line.slope < 0) {
    choice.line = line;
    choice.points = n;
  } else {
    choice.why = "no falling terminal phase";
  }
  return choice;
}

// The largest adjusted R^2 over every window of 3 or more of the last candidates; then the
// longest window within the tolerance of it.
WindowChoice BestWindow(const std::vector<Point>& candidates, int route_code) {
  WindowChoice choice;
  // Indexed by window length; an entry stays empty when its window is too short or does not fall.
  std::vector<std::optional<LogLine>> lines(candidates.size() + 1);
  double top = -INFINITY;
  for (std::size_t n = 3; n <= candidates.size(); ++n) {
    LogLine line = FitLogLine(LastPoints(candidates, n));
    if (line.slope >= 0) continue;
    lines[n] = line;
    top = std::max(top, line.adjusted_r2);
  }
  // Going down from the longest, the first hit wins: with a best of 0.9990 at 3 points, 0.99895 at
  // 5 points reaches 0.9989 and is taken.
  for (std::size_t n = candidates.size(); n >= 3 && !choice.line; --n) {
    if (lines[n] && lines[n]->adjusted_r2 >= top - kBestWindowTolerance) {
      choice.line = lines[n];
      choice.points = n;
    }
  }
  if (!choice.line) {
    choice.why = candidates.size() >= 3       ? "no falling terminal phase"
                 : route_code == kIntravenous ? "fewer than 3 points"
                                              : "fewer than 3 points after Cmax";
  }
  return choice;
}

}  // namespace

LogLine FitLogLine(const std::vector<Point>& p) {
  const double n = static_cast<double>(p.size());
  double mx = 0, my = 0;
  for (const Point& q : p) mx += q.t, my += std::log(q.c);
  mx /= n, my /= n;
  double sxx = 0, sxy = 0, syy = 0;
  for (const Point& q : p) {
    const double dx = q.t - mx, dy = std::log(q.c) - my;
    sxx += dx * dx, sxy += dx * dy, syy += dy * dy;
  }
  LogLine line;
  // Points all at one time leave the slope at 0, which both window choosers reject as not falling.
  if (sxx <= 0) return line;
  line.slope = sxy / sxx;
  line.intercept = my - line.slope * mx;
  line.r2 = syy > 0 ? sxy * sxy / (sxx * syy) : 1;
  // Needs n above 2. For n = 3 and r2 = 0.98 this gives 1 - 0.02 * 2 / 1 = 0.96.
  line.adjusted_r2 = 1 - (1 - line.r2) * (n - 1) / (n - 2);
  return line;
}

std::vector<Point> LambdaZCandidates(const std::vector<Point>& obs, std::size_t peak,
                                     std::size_t last, int route_code, const NcaOptions& options,
                                     std::vector<double>& excluded) {
  std::vector<Point> candidates;
  const bool after_peak = !options.lambda_z_start && route_code != kIntravenous;
  for (std::size_t i = after_peak ? peak + 1 : 0; i <= last; ++i) {
    if (obs[i].c <= 0) continue;
    if (options.lambda_z_start &&
        static_cast<float>(obs[i].t) < static_cast<float>(*options.lambda_z_start)) {
      continue;
    }
    bool left_out = false;
    for (double x : options.lambda_z_exclude) left_out = left_out || SameTime(x, obs[i].t);
    // Tested last, so only times that would otherwise have been candidates are reported as
    // excluded.
    if (left_out) {
      excluded.push_back(obs[i].t);
      continue;
    }
    candidates.push_back(obs[i]);
  }
  return candidates;
}

WindowChoice ChooseWindow(const std::vector<Point>& candidates, const NcaOptions& options,
                          int route_code) {
  if (options.lambda_z_points || options.lambda_z_start) return FixedWindow(candidates, options);
  return BestWindow(candidates, route_code);
}

std::vector<Point> LastPoints(const std::vector<Point>& candidates, std::size_t n) {
  // The caller must ensure n is at most the candidate count, or the start iterator falls before
  // the beginning.
  return std::vector<Point>(candidates.end() - static_cast<long>(n), candidates.end());
}

}  // namespace felk::nca
