// The automatic computation of one dosage group's mean data: the data list, the test for
// Michaelis-Menten kinetics, every model of the route with the three weights, and the moments.
#pragma once

#include <functional>
#include <string>

#include "engine/mm_estimate.h"
#include "platform/platform.h"
#include "platform/status.h"
#include "study_files/results_file.h"
#include "study_files/title_file.h"

namespace felk::autocomp {

struct AutoStudy {
  StudyTitle Title;
  std::string DataFile;
  std::string ResultsFile;
  // Decided by the test on group 1's mean data and held for every group, so that the record
  // numbers of the groups never overlap.
  Kinetics Kind = Kinetics::Linear;
  ResultsLayout Layout;
};

// Computes group g (1-based) and writes its records. For g = 1 the test also decides
// study.Kind and study.Layout. An error (a missing data record, a write that failed) carries
// the message to show; the records written before it stay.
Status ComputeGroup(Platform& p, AutoStudy& study, int g);

// Every group in turn; `after_group` (may be empty) is called with g after group g is stored.
// Stops at the first error.
Status ComputeStudy(Platform& p, AutoStudy& study,
                    const std::function<void(int)>& after_group = {});

}  // namespace felk::autocomp
