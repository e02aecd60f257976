// Where the records of a study lie in its data file: the group means 1 to GroupCount, then
// the subjects group after group.
#pragma once

#include "study_files/title_file.h"

namespace felk {

// C(g) = N(1) + ... + N(g); C(0) = 0.
int CumulativeSubjects(const StudyTitle& title, int group);
// The group a record belongs to by its position (0 when outside the study).
int GroupOfRecord(const StudyTitle& title, int record_no);
int SumSubjectCounts(const StudyTitle& title);

}  // namespace felk
