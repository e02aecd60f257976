/*
 * Turns a fit's parameters and the range of its data into sentences naming the limits it ran to.
 * Parameters that are not positive are reported first and end the check; otherwise the extremes of
 * concentration and time are gathered, and Km and Ka are compared with multiples of them. The
 * result stays empty when no limit is passed.
 */
#include "engine/mm_limits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/model_catalog.h"

namespace felk {
namespace {

// Four significant digits; even a value such as -1.235e-308 fits the buffer.
std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

}  // namespace

std::vector<std::string> MichaelisMentenLimits(const FitWorkspace& ws) {
  std::vector<std::string> reasons;
  if (!IsMichaelisMentenModel(ws.ModelNo)) return reasons;
  const ModelRow& row = *FindModel(ws.ModelNo);
  const int n = std::min(ws.ParamCount, row.ParamCount);
  int km_at = 0, ka_at = 0;
  bool possible = true;
  for (int j = 1; j <= n; ++j) {
    const ModelParam& param = row.Params[static_cast<std::size_t>(j - 1)];
    if (param.Role == ParamRole::MichaelisConstant) km_at = j;
    if (param.Role == ParamRole::Rate) ka_at = j;
    // Negated so that NaN is reported too.
    if (!(ws.Params[j] > 0)) {
      reasons.push_back(std::string(param.Symbol) + " = " + Number(ws.Params[j]) +
                        " is not positive: no Michaelis-Menten curve has it");
      possible = false;
    }
  }
  if (!possible || km_at == 0) return reasons;

  float cmax = 0, cmin = 0, t1 = 0, tn = 0;
  for (int i = 1; i <= ws.PairCount; ++i) {
    const float c = ws.Concentrations[i];
    cmax = std::max(cmax, c);
    // cmin == 0 stands for none found yet. Zero concentrations are passed over, since a Cmin of 0
    // would leave no lower limit for Km.
    if (c > 0 && (cmin == 0 || c < cmin)) cmin = c;
    // The first positive time in stored order; a sample at time 0 would make 100 / t(1) infinite.
    if (t1 == 0 && ws.Times[i] > 0) t1 = ws.Times[i];
    tn = std::max(tn, ws.Times[i]);
  }
  const float km = ws.Params[km_at];
  if (cmax > 0 && km > kLinearKmOverCmax * cmax) {
    reasons.push_back("Km runs to infinity: elimination is linear at these concentrations (Km = " +
                      Number(km) + " above 100 x Cmax = " + Number(kLinearKmOverCmax * cmax) + ")");
  }
  if (cmin > 0 && km < kConstantRateKmOverCmin * cmin) {
    reasons.push_back(
        "Km runs to zero: elimination runs at the constant rate Vm at these concentrations (Km = " +
        Number(km) + " below Cmin / 100 = " + Number(kConstantRateKmOverCmin * cmin) + ")");
  }
  // With t(1) = 0.5 the limit is 200, so Ka = 500 is reported.
  if (ka_at != 0 && t1 > 0 && ws.Params[ka_at] > kFastestKaTimesFirstSample / t1) {
    reasons.push_back(
        "Ka runs to infinity: the data hold no absorption phase (Ka = " + Number(ws.Params[ka_at]) +
        " above 100 / t(1) = " + Number(kFastestKaTimesFirstSample / t1) + ")");
  }
  if (ka_at != 0 && tn > 0 && ws.Params[ka_at] < kSlowestKaTimesLastSample / tn) {
    reasons.push_back(
        "Ka runs to zero: the absorption outlasts the samples, so that only Ka / V "
        "shows (Ka = " +
        Number(ws.Params[ka_at]) +
        " below 0.01 / t(N) = " + Number(kSlowestKaTimesLastSample / tn) + ")");
  }
  return reasons;
}

}  // namespace felk
