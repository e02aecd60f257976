// The comparison of observed and calculated concentrations of the current record: the cells of
// its rows, shared by the screen table and the printer table.
#pragma once

#include <string>
#include <vector>

#include "pk/output_study.h"

namespace felk {

// One row as printed; a cell whose value is undefined (no calculated value, or the relative
// difference at an observed 0) is empty.
struct ComparisonRow {
  std::string Time, Observed, Calculated, Difference, RelativePct;
};

// Rows 1 .. min(PairCount, 19) of the current record, from one curve pass.
std::vector<ComparisonRow> ComparisonRows(const OutputStudy& study);

}  // namespace felk
