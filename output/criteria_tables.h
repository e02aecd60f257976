// The printed criteria tables: the mean data of each group (with its curves and F test), the
// subjects of a batch, and the records computed by the user.
#pragma once

#include "output/f_test_table.h"
#include "pk/output_study.h"
#include "platform/platform.h"

namespace felk {

enum class CriteriaTable { Mean, Batch, User };

// One row of a criteria table for study.Record (its data record in study.Data).
void PrintCriteriaRow(Platform& platform, const OutputStudy& study, CriteriaTable table,
                      int run_count);

// Each table returns the first damaged record it met.
// The mean data of group g: criteria of its FitsPerGroup records, then the panel pictures and
// the F test (linear models) or the two-scale picture (nonlinear models).
Status PrintMeanCriteriaTable(Platform& platform, OutputStudy& study, int group);
Status PrintBatchCriteriaTable(Platform& platform, OutputStudy& study);
// Records LastSubjectMomentRecord + 1 ... 2 (LastSubjectMomentRecord + 1) that hold a result.
Status PrintUserCriteriaTable(Platform& platform, OutputStudy& study);

}  // namespace felk
