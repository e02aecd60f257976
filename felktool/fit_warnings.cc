/*
 * Rebuilds the engine's workspace from a stored record and its data so that JudgeFit can judge the
 * fit without running it again.
 */
#include "felktool/fit_warnings.h"

#include <algorithm>

#include "compute/study_access.h"
#include "engine/judge_fit.h"
#include "engine/models.h"
#include "engine/objective.h"

namespace felk::tool {

std::vector<std::string> FitWarnings(int route_code, const ResultsRecord& record,
                                     const CtRecord& data) {
  FitWorkspace ws;
  ws.RouteCode = route_code;
  compute::PutCurve(data, ws);
  SelectModel(ws, record.ModelNo);
  // Set after SelectModel so that the record's own count stands, cut to kMaxParams to stay inside
  // the arrays.
  ws.ParamCount = std::min(record.ParamCount, kMaxParams);
  ws.WeightCode = record.WeightCode;
  // Needs the curve and the weight code in place.
  SetWeights(ws);
  for (int j = 1; j <= ws.ParamCount; ++j) {
    ws.Params[j] = record.Params[static_cast<std::size_t>(j - 1)];
    ws.StdErrors[j] = record.StdErrors[static_cast<std::size_t>(j - 1)];
  }
  ws.Wss = record.Wss;
  const bool with_std_errors = record.AlgorithmCode == kAlgorithmMarquardt ||
                               record.AlgorithmCode == kAlgorithmHartley;
  return JudgeFit(ws, with_std_errors).Reasons;
}

}  // namespace felk::tool
