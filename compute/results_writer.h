// Results records from the workspace, as the three computation programs store them: the record
// of a fit, of a statistical-moment analysis and of a computation that failed. A record never
// carries a number that is not finite: such a computation is stored as a failure.
#pragma once

#include "engine/fit_workspace.h"
#include "engine/moments.h"
#include "study_files/results_file.h"

namespace felk {

// The fit now in `ws` (after FitStatistics) with `algorithm_code` 0, 1 or 2: statistics,
// precision, ModelNo, ParamCount, P and SE 1..ParamCount. A statistic or parameter that is not
// finite makes it the failure record of the same fit (CompartmentCount kept).
ResultsRecord FitResultsRecord(const FitWorkspace& ws, int data_no, int algorithm_code);

// A fit that could not be carried out: AlgorithmCode 111, WeightCode, ModelNo and ParamCount of
// `ws`, the given CompartmentCount, and 0 in every statistic, the precision, P and SE.
ResultsRecord FailureResultsRecord(const FitWorkspace& ws, int data_no, int compartment_count);

// The moments record: the fields of `base` (what the program's last fit left there), with
// AlgorithmCode 3, ParamCount 5, P = S0, S1, S2, K, P5, SE 0 and CorrelationR of the terminal
// regression. Moments that failed or are not finite give AlgorithmCode 111 with ParamCount 5
// and 0 in the statistics, the precision, P and SE.
ResultsRecord MomentResultsRecord(const MomentsResult& moments, const ResultsRecord& base,
                                  int data_no);

}  // namespace felk
