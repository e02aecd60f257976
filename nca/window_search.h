// The terminal slope lambda-z: the observed points it may be fitted to, a log-linear fit, and
// the window of the last points chosen by adjusted R^2 (or fixed by the options).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "nca/points.h"

namespace felk::nca {

struct LogLine {
  double slope = 0, intercept = 0, r2 = 0, adjusted_r2 = 0;
};
// Unweighted least squares of ln C on t, in centred sums for the sake of large times.
LogLine FitLogLine(const std::vector<Point>& points);

// The observed points up to `last` the line may use: never the back-extrapolated C0, after an
// infusion or an extravascular dose only points after the peak (unless a start time is given),
// none at or below 0, none before the start time; the excluded sampling times are appended to
// `excluded`.
std::vector<Point> LambdaZCandidates(const std::vector<Point>& observed, std::size_t peak,
                                     std::size_t last, int route_code, const NcaOptions& options,
                                     std::vector<double>& excluded);

// The window chosen: its line and the number of last candidates in it, or why there is none.
struct WindowChoice {
  std::optional<LogLine> line;
  std::size_t points = 0;
  std::string why;
};
WindowChoice ChooseWindow(const std::vector<Point>& candidates, const NcaOptions& options,
                          int route_code);

// The last `n` of the candidates.
std::vector<Point> LastPoints(const std::vector<Point>& candidates, std::size_t n);

}  // namespace felk::nca
