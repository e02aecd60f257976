// Which computation a results record holds, from the study's record numbering.
#pragma once

#include <string>

#include "study_files/results_file.h"

namespace felk::tool {

struct RecordRegion {
  std::string name;  // "mean-data fit", "mean-data moments", "subject fit", "subject moments", "user"
  int group = 0;     // 1-based; 0 for user records
  int subject = 0;   // within the group, 1-based; 0 for mean data and user records
  int weight = 0;    // mean-data fits: 1 (1), 2 (1/C), 3 (1/C^2)
  int compartments = 0;  // mean-data fits: the c-compartment model of the route
};

RecordRegion RegionOf(const ResultsLayout& layout, int record_no);

}  // namespace felk::tool
