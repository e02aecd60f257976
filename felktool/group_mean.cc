/*
 * Averages the subjects' curves of one group into a mean curve, either at times found in all of
 * them or in bins around given nominal times. Both ways clear `mean` first and fail when fewer
 * than 3 points remain.
 */
#include "felktool/group_mean.h"

#include <cmath>
#include <cstdio>

namespace felk::tool {
namespace {

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

Status TooFew(const std::string& group) {
  return Status::Error("group " + group + ": its subjects share fewer than 3 sampling times" +
                       " (--nominal-times bins actual times)");
}

}  // namespace

Status SharedTimeMean(const std::vector<SubjectCurve>& subjects, const std::string& group,
                      std::vector<BlqSample>& mean) {
  mean.clear();
  // A shared time has to be in the first curve too, so its samples are the only candidates;
  // `subjects` must not be empty.
  for (const BlqSample& s : subjects.front().samples) {
    double sum = 0;
    bool shared = true;
    for (const SubjectCurve& subject : subjects) {
      bool found = false;
      for (const BlqSample& x : subject.samples) {
        // Compared as floats, the precision data records store, so times that differ only beyond
        // it count as one.
        if (static_cast<float>(x.time) == static_cast<float>(s.time)) {
          sum += x.conc;
          found = true;
          break;
        }
      }
      shared = shared && found;
      if (!shared) break;
    }
    if (shared) mean.push_back({s.time, sum / static_cast<double>(subjects.size()), false, {}, 0});
  }
  if (mean.size() < 3) return TooFew(group);
  return Status::Ok();
}

Status NominalTimeMean(const std::vector<SubjectCurve>& subjects, const std::string& group,
                       const std::vector<double>& nominal_times, std::vector<BlqSample>& mean) {
  mean.clear();
  const std::size_t bins = nominal_times.size();
  std::vector<double> sum(bins, 0);
  std::vector<int> count(bins, 0);
  for (const SubjectCurve& subject : subjects) {
    std::vector<int> line_in_bin(bins, 0);
    for (const BlqSample& s : subject.samples) {
      // Starts at bin 0, so nominal_times must hold a time; a tie stays with the bin listed first.
      std::size_t nearest = 0;
      for (std::size_t b = 1; b < bins; ++b) {
        if (std::fabs(s.time - nominal_times[b]) < std::fabs(s.time - nominal_times[nearest])) nearest = b;
      }
      // A 0 means the subject has no sample in this bin yet.
      if (line_in_bin[nearest]) {
        return Status::Error("line " + std::to_string(s.line) + ": subject " + subject.id +
                             " has two samples at nominal time " + Num(nominal_times[nearest]) +
                             " (lines " + std::to_string(line_in_bin[nearest]) + " and " +
                             std::to_string(s.line) + ")");
      }
      line_in_bin[nearest] = s.line;
      sum[nearest] += s.conc;
      ++count[nearest];
    }
  }
  // Half rounded up: 3 of 5 subjects, 2 of 4.
  const std::size_t half = (subjects.size() + 1) / 2;
  for (std::size_t b = 0; b < bins; ++b) {
    if (count[b] > 0 && static_cast<std::size_t>(count[b]) >= half) {
      // Divides by the samples in the bin, not by the subjects: 3 samples summing to 12 give 4
      // even in a group of 5.
      mean.push_back({nominal_times[b], sum[b] / count[b], false, {}, 0});
    }
  }
  if (mean.size() < 3) return TooFew(group);
  return Status::Ok();
}

}  // namespace felk::tool
