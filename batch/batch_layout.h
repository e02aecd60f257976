// Where the batch program stores a subject's fit and moments: the subject regions of the
// results file, after the mean-data records of FitsPerGroup + 1 per group. FitsPerGroup is one
// number for the whole study, so that the records of groups with different models never
// overwrite one another: 3 (Michaelis-Menten) only when every group with subjects has a model
// of 10 or more, else 9 for route 0 and 6 for the other routes.
#pragma once

#include "batch/batch_choices.h"
#include "study_files/results_file.h"
#include "study_files/title_file.h"

namespace felk::batch {

ResultsLayout BatchResultsLayout(const StudyTitle& title, const GroupChoices& choices);

}  // namespace felk::batch
