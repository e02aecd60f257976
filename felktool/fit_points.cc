/*
 * Recomputes the curve of a record at its sampling times and sets it beside the observed
 * concentrations, leaving the predictions empty when there is no finished fit.
 */
#include "felktool/fit_points.h"

#include <cmath>

#include "engine/objective.h"
#include "pk/record_curve.h"

namespace felk::tool {

std::vector<FitPoint> FitPoints(const OutputStudy& study) {
  std::vector<FitPoint> points;
  const ResultsRecord& r = study.Record;
  const bool fit = r.HasResult() && r.AlgorithmCode != kAlgorithmMoments;
  CurvePass pass = PrepareCurvePass(study);
  for (int i = 1; i <= pass.Ws.PairCount; ++i) {
    FitPoint p{pass.Ws.Times[i], pass.Ws.Concentrations[i], std::nullopt, std::nullopt};
    if (fit) {
      // The last argument is a fifth of the gap to the previous time, 0.4 between times 2 and 4.
      const float c = CurveConcentration(pass, pass.Ws.Times[i], (pass.Ws.Times[i] - pass.Ws.Times[i - 1]) * 0.2f);
      if (std::isfinite(c)) {
        p.predicted = c;
        const double w = WeightOf(r.WeightCode, pass.Ws.Concentrations[i]);
        // Weighted by the observed, not the predicted, concentration: observed 10, predicted 8 and
        // weight 0.25 give 2 x 0.5 = 1.
        const double wr = (p.observed - c) * std::sqrt(w);
        if (std::isfinite(wr)) p.weighted_residual = wr;
      }
    }
    points.push_back(p);
  }
  return points;
}

}  // namespace felk::tool
