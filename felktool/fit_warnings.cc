/*
 * Puts stored records back into an engine workspace and asks the engine about them again. One
 * function restores the parameters, errors and residual sum and returns JudgeFit's reasons without
 * a new fit; the other recomputes the moments and words a warning for each mended interval.
 */
#include "felktool/fit_warnings.h"

#include <algorithm>
#include <cstdio>

#include "compute/study_access.h"
#include "engine/judge_fit.h"
#include "engine/models.h"
#include "engine/moments.h"
#include "engine/objective.h"

namespace felk::tool {

std::vector<std::string> FitWarnings(int route_code, const ResultsRecord& record,
                                     const CtRecord& data) {
  FitWorkspace ws;
  ws.RouteCode = route_code;
  compute::PutCurve(data, ws);
  SelectModel(ws, record.ModelNo);
  ws.ParamCount = std::min(record.ParamCount, kMaxParams);
  ws.WeightCode = record.WeightCode;
  SetWeights(ws);
  // The workspace arrays are filled from index 1, the record's are read from 0.
  for (int j = 1; j <= ws.ParamCount; ++j) {
    ws.Params[j] = record.Params[static_cast<std::size_t>(j - 1)];
    ws.StdErrors[j] = record.StdErrors[static_cast<std::size_t>(j - 1)];
  }
  ws.Wss = record.Wss;
  // For other algorithm codes JudgeFit is told to do without standard errors.
  const bool with_std_errors = record.AlgorithmCode == kAlgorithmMarquardt ||
                               record.AlgorithmCode == kAlgorithmHartley;
  return JudgeFit(ws, with_std_errors).Reasons;
}

std::vector<std::string> MomentWarnings(int route_code, const CtRecord& data,
                                        const std::string& time_unit) {
  FitWorkspace ws;
  ws.RouteCode = route_code;
  compute::PutCurve(data, ws);
  std::vector<std::string> warnings;
  const auto time = [](float t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(t));
    return std::string(buf);
  };
  // The blank goes with the unit, so an empty time_unit gives "between 2 and 4;" with no stray
  // space.
  const std::string unit = time_unit.empty() ? "" : " " + time_unit;
  for (const MendedInterval& i : StatisticalMoments(ws).mended) {
    warnings.push_back("the spline went below zero between " + time(i.from) + " and " +
                       time(i.to) + unit + "; that interval's area is " +
                       (i.logarithmic ? "log-trapezoidal" : "linear-trapezoidal"));
  }
  return warnings;
}

}  // namespace felk::tool
