#include "pk/peak_search.h"

#include "engine/models.h"

namespace felk {

CurvePeak FindCurvePeak(const ResultsRecord& record, const CtRecord& data) {
  FitWorkspace ws;
  ws.ModelNo = record.ModelNo;
  ws.ParamCount = record.ParamCount;
  for (int k = 1; k <= kMaxParams; ++k) ws.Params[k] = record.Params[k - 1];
  ws.Dose = data.Dose;
  ws.InfusionTime = data.InfusionTime;

  const int n = data.PairCount;
  const float first = n >= 1 ? data.Times[0] : 0.0f;
  const float last_but_one = n >= 2 ? data.Times[n - 2] : 0.0f;
  // The bound is the single-precision product, as every number of the search.
  const float bound = 100.0f * last_but_one;
  const bool lag_model = record.ModelNo == 8;
  const float lag = record.Params[5];

  CurvePeak peak;
  for (double i = 1; i <= bound; ++i) {
    const float t = first + 0.01f * static_cast<float>(i);
    // Model 8 works on the lag-corrected time and only past twice the lag.
    if (lag_model && t - lag < lag) continue;
    const float c = ModelConcentration(ws, t);  // never below 0
    if (c < peak.Concentration) break;
    if (c > peak.Concentration) {
      peak.Concentration = c;
      peak.Time = lag_model ? t - lag : t;
    }
  }
  if (lag_model) peak.Time += lag;
  return peak;
}

}  // namespace felk
