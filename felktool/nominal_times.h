// How a group's mean record is built from subjects sampled at their own actual times: the
// samples assigned in order to a list of nominal times, the nominal times of a column of the
// file, or, without either, the samples paired by their order. Each way says which mean
// point every sample went into, so that the report's SD bars come from the same samples.
#pragma once

#include <string>
#include <vector>

#include "platform/status.h"
#include "felktool/group_mean.h"

namespace felk::tool {

// Assigns the times (increasing) to the slots (increasing) in order, each slot taking at most
// one time, so that the sum of |time - slot| is least; on a tie the earlier slot. slot_of[k]
// is the slot of time k. False when there are more times than slots.
bool AssignInOrder(const std::vector<double>& times, const std::vector<double>& slots,
                   std::vector<int>& slot_of);

// The mean at each nominal time that at least half of the subjects have a sample at, each
// subject's samples assigned in order. A subject with more samples than nominal times is
// refused with its times.
Status AssignedNominalMean(const std::vector<SubjectCurve>& subjects, const std::string& group,
                           const std::vector<double>& nominal_times, GroupMean& mean);

// The mean at each value of the samples' `nominal` times that at least half of the subjects
// have; two samples of one subject at one nominal time are refused with both lines.
Status ColumnNominalMean(const std::vector<SubjectCurve>& subjects, const std::string& group,
                         const std::string& column, GroupMean& mean);

// The k-th samples of every subject paired, at the mean of their actual times; false when the
// subjects have different numbers of samples.
bool OrderPairedMean(const std::vector<SubjectCurve>& subjects, GroupMean& mean);

}  // namespace felk::tool
