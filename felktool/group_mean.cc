/*
 * Makes a group's mean curve in two steps: fix the mean times and note which point each sample
 * belongs to, then average the concentrations by those slots. FillMeanPoints therefore needs
 * points and slots filled beforehand, and it changes nothing but the concentrations.
 */
#include "felktool/group_mean.h"

namespace felk::tool {

void FillMeanPoints(const std::vector<SubjectCurve>& subjects, GroupMean& mean) {
  std::vector<double> sum(mean.points.size(), 0);
  std::vector<int> count(mean.points.size(), 0);
  for (std::size_t s = 0; s < subjects.size() && s < mean.slots.size(); ++s) {
    for (std::size_t k = 0; k < subjects[s].samples.size() && k < mean.slots[s].size(); ++k) {
      const int slot = mean.slots[s][k];
      if (slot < 0) continue;
      sum[static_cast<std::size_t>(slot)] += subjects[s].samples[k].conc;
      ++count[static_cast<std::size_t>(slot)];
    }
  }
  for (std::size_t p = 0; p < mean.points.size(); ++p) {
    // A point that no sample went into gets 0 instead of a division by zero.
    mean.points[p].conc = count[p] > 0 ? sum[p] / count[p] : 0;
  }
}

Status SharedTimeMean(const std::vector<SubjectCurve>& subjects, const std::string& group,
                      GroupMean& mean) {
  mean = GroupMean{};
  mean.rule = "the mean at the times all its subjects share";
  // The first subject's times are the only candidates, so `subjects` must not be empty. Times 0,
  // 1, 2, 4 and 0, 1, 4, 8 give the points 0, 1, 4, and the first subject's slots become 0, 1, -1,
  // 2.
  for (const BlqSample& s : subjects.front().samples) {
    bool shared = true;
    for (const SubjectCurve& subject : subjects) {
      bool found = false;
      for (const BlqSample& x : subject.samples) found = found || static_cast<float>(x.time) == static_cast<float>(s.time);
      shared = shared && found;
      if (!shared) break;
    }
    if (shared) mean.points.push_back({s.time, 0, false, {}, 0, {}});
  }
  if (mean.points.size() < 3) {
    return Status::Error("group " + group + ": its subjects share fewer than 3 sampling times");
  }
  for (const SubjectCurve& subject : subjects) {
    std::vector<int> slots;
    for (const BlqSample& x : subject.samples) {
      int slot = -1;
      for (std::size_t p = 0; p < mean.points.size(); ++p) {
        if (static_cast<float>(x.time) == static_cast<float>(mean.points[p].time)) slot = static_cast<int>(p);
      }
      slots.push_back(slot);
    }
    mean.slots.push_back(slots);
  }
  FillMeanPoints(subjects, mean);
  return Status::Ok();
}

}  // namespace felk::tool
