// The mean curve of a dosage group from its subjects' curves: the arithmetic mean at every
// time all subjects share, or, with nominal times, at each nominal time the actual times are
// nearest to.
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

// At least 3 shared times are needed.
Status SharedTimeMean(const std::vector<SubjectCurve>& subjects, const std::string& group,
                      std::vector<BlqSample>& mean);

// Each sample counts at its nearest nominal time (the earlier one on a tie); a nominal time
// enters the mean when at least half of the subjects have a sample there. Two samples of one
// subject at one nominal time are refused with both lines.
Status NominalTimeMean(const std::vector<SubjectCurve>& subjects, const std::string& group,
                       const std::vector<double>& nominal_times, std::vector<BlqSample>& mean);

}  // namespace felk::tool
