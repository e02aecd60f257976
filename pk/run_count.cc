/*
 * Recomputes a record's fitted curve at its observation times, in order, and counts how often the
 * residual changes sign between neighbours.
 */
#include "pk/run_count.h"

#include "pk/record_curve.h"

namespace felk {

int CountSignChanges(const std::vector<float>& cal_minus_obs) {
  int changes = 0;
  for (std::size_t i = 1; i < cal_minus_obs.size(); ++i) {
    // Residuals 0.5, 0, -1, 2 read as +, -, -, + and give two changes.
    if ((cal_minus_obs[i] > 0) != (cal_minus_obs[i - 1] > 0)) ++changes;
  }
  return changes;
}

int RunCount(const OutputStudy& study) {
  CurvePass pass = PrepareCurvePass(study);
  const CtRecord& data = study.Data;
  std::vector<float> residuals;
  float previous_time = 0;
  for (int i = 0; i < data.PairCount && i < kMaxPairs; ++i) {
    const float t = data.Times[i];
    const float cal = CurveConcentration(pass, t, (t - previous_time) * 0.2f);
    residuals.push_back(cal - data.Concentrations[i]);
    previous_time = t;
  }
  return CountSignChanges(residuals);
}

}  // namespace felk
