// Search of the curve's peak on a grid of 0.01 time units after the first observation, for the
// absorption models 8 and 9 (secondary values) and the infusion models 4 and 5 (plot range).
#pragma once

#include "study_files/data_file.h"
#include "study_files/results_file.h"

namespace felk {

struct CurvePeak {
  float Time = 0;           // T(peak); for model 8 the lag time is included
  float Concentration = 0;  // C(max)
};

// Walks t = T(1) + 0.01 i, i = 1 ... 100 T(n - 1), and stops at the first fall of the curve.
CurvePeak FindCurvePeak(const ResultsRecord& record, const CtRecord& data);

}  // namespace felk
