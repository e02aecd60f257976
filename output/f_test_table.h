// The F test between the one-, two- and three-compartment fits of each weight of a group's
// mean data, with its P-value classes.
#pragma once

#include <array>
#include <string>

#include "platform/platform.h"
#include "study_files/results_file.h"

namespace felk {

struct FTestTables {
  // WssTable(c, w): Wss by compartment count c = 1..3 and weight code w = 0..2; 0 = no fit.
  std::array<std::array<float, 3>, 4> WssTable{};
  std::array<int, 4> ResidualDf{};  // n_obs - ParamCount by compartment count
  // Cells[row][column], rows 1-6 (F value of weight w in row 2w + 1, its P class in 2w + 2),
  // columns 1-3 (1 and 2, 1 and 3, 2 and 3 compartments).
  std::array<std::array<std::string, 4>, 7> Cells;

  void ClearWss();
  // Enters a fit record's Wss and residual degrees of freedom (records outside the table, such
  // as never-written ones, are left out).
  void Enter(const ResultsRecord& record, int observation_count);
};

// " P<0.05" / " P>0.05", refined to " P<0.01" and " P<0.001".
std::string PValueClass(float p);
// Fills the cells; columns 2 and 3 only for route code 0 (intravenous).
void ComputeFTest(FTestTables& tables, int route_code);
// The printed table "F TEST    BETWEEN MODELS FOR MEAN ( g )".
void PrintFTestTable(Platform& platform, const FTestTables& tables, int group,
                     int fits_per_group, int route_code);

}  // namespace felk
