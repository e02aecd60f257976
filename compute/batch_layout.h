// Where the batch program stores a subject's fit and moments: the subject regions of the
// results file, after the mean-data records of FitsPerGroup + 1 per group.
//
// When the mean data have been computed (record 1 is written), FitsPerGroup follows record 1
// as the output program reads it: 3 for a Michaelis-Menten model, else 9 for route 0 and 6 for
// the others. So the subject records never land on the mean-data records, and the output
// program finds them. Before that it follows the models chosen: 3 only when every group with
// subjects has a model of 10 or more, so that groups never overwrite one another.
#pragma once

#include <array>
#include <string>

#include "study_files/results_file.h"
#include "study_files/title_file.h"

namespace felk::batch {

// The model and weight chosen for a dosage group.
struct GroupChoice {
  int ModelNo = 1;     // 1 to 12
  int WeightCode = 0;  // 0, 1, 2
};
using GroupChoices = std::array<GroupChoice, kMaxGroups>;

ResultsLayout BatchResultsLayout(const StudyTitle& title, const GroupChoices& choices,
                                 const std::string& results_file);

}  // namespace felk::batch
