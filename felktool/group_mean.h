// The mean curve of a dosage group from its subjects' curves, and which mean point each
// subject's sample went into.
#pragma once

#include <string>
#include <vector>

#include "platform/status.h"
#include "felktool/blq_rule.h"

namespace felk::tool {

struct SubjectCurve {
  std::string id;
  std::vector<BlqSample> samples;  // in time order
};

struct GroupMean {
  std::vector<BlqSample> points;
  // slots[s][k]: the point (from 0) that sample k of subject s went into; -1 for none.
  std::vector<std::vector<int>> slots;
  std::string rule;  // how the points were made, in words
  bool paired_by_order = false;  // no nominal times: the import says so
};

// The arithmetic mean at every time all subjects share; at least 3 shared times are needed.
Status SharedTimeMean(const std::vector<SubjectCurve>& subjects, const std::string& group,
                      GroupMean& mean);

// Each point the mean of the subjects' samples in its slot (at least one each).
void FillMeanPoints(const std::vector<SubjectCurve>& subjects, GroupMean& mean);

}  // namespace felk::tool
