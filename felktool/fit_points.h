// Observed and predicted concentrations and weighted residuals at the sampling times of a
// fit record, the predictions recomputed from its stored parameters as the output program
// draws them.
#pragma once

#include <optional>
#include <vector>

#include "pk/output_study.h"

namespace felk::tool {

struct FitPoint {
  double time = 0, observed = 0;
  std::optional<double> predicted, weighted_residual;  // none for a record without a fit
};

// `study.Record` and `study.Data` are the record and its data.
std::vector<FitPoint> FitPoints(const OutputStudy& study);

}  // namespace felk::tool
