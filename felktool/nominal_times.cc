/*
 * Turns subjects sampled at differing times into one GroupMean, by a least-distance assignment to
 * a given list, by the samples' nominal values, or by sample order. The first two record for each
 * sample the index of its time in a list, then share a step that drops thinly sampled times and
 * renumbers the indices. The third sets up its points and slots itself and drops nothing.
 * FillMeanPoints comes last in each way, once points and slots agree. Each builder resets the mean
 * first, so its former content is lost even when the call is refused.
 */
#include "felktool/nominal_times.h"

#include <cmath>
#include <limits>
#include <map>

#include "felktool/export_format.h"

namespace felk::tool {
namespace {

std::string TimesOf(const SubjectCurve& subject) {
  std::string text;
  for (const BlqSample& s : subject.samples) text += (text.empty() ? "" : ", ") + MessageNumber(s.time);
  return text;
}

// The points that at least half of the subjects have a sample in; the slots renumbered to
// them and -1 for a sample whose point is left out.
Status KeepHalfShared(const std::vector<SubjectCurve>& subjects, const std::string& group,
                      const std::vector<double>& times, GroupMean& mean) {
  // Counts samples, which equals counting subjects because no subject has two samples in one slot:
  // AssignInOrder gives a slot one time at most, and ColumnNominalMean refuses duplicates.
  std::vector<int> have(times.size(), 0);
  for (const std::vector<int>& slots : mean.slots) {
    for (int slot : slots) ++have[static_cast<std::size_t>(slot)];
  }
  // Half is rounded up: 4 subjects need 2 samples at a time, 5 need 3. With no subjects it is 0,
  // and then only the test for an empty time drops the points.
  const int half = static_cast<int>((subjects.size() + 1) / 2);
  std::vector<int> kept_as(times.size(), -1);
  mean.points.clear();
  for (std::size_t p = 0; p < times.size(); ++p) {
    if (have[p] == 0 || have[p] < half) continue;
    // The size before the push is the new index. When the second of four times is dropped, kept_as
    // becomes 0, -1, 1, 2.
    kept_as[p] = static_cast<int>(mean.points.size());
    mean.points.push_back({times[p], 0, false, {}, 0, times[p]});
  }
  for (std::vector<int>& slots : mean.slots) {
    // Slots are indices into times up to here and into mean.points afterwards, so this may run
    // only once: a second pass would look up -1.
    for (int& slot : slots) slot = kept_as[static_cast<std::size_t>(slot)];
  }
  if (mean.points.size() < 3) {
    return Status::Error("group " + group +
                         ": fewer than 3 nominal times hold samples of at least half of its subjects");
  }
  FillMeanPoints(subjects, mean);
  return Status::Ok();
}

}  // namespace

// Solves ever longer prefixes of both lists in a table, then walks back from its last cell to read
// off the chosen slots. slot_of is all -1 when the call returns false.
bool AssignInOrder(const std::vector<double>& times, const std::vector<double>& slots,
                   std::vector<int>& slot_of) {
  const std::size_t n = times.size(), m = slots.size();
  slot_of.assign(n, -1);
  if (n > m) return false;
  if (n == 0) return true;
  // cost[i][j]: the least distance of times 0..i-1 in slots 0..j-1; took[i][j]: time i-1 in
  // slot j-1 on that path.
  const double kNone = std::numeric_limits<double>::infinity();
  // Infinity marks the cells with more times than slots. The first cell of each row, j = i,
  // therefore has an infinite skip and must take its slot.
  std::vector<std::vector<double>> cost(n + 1, std::vector<double>(m + 1, kNone));
  std::vector<std::vector<bool>> took(n + 1, std::vector<bool>(m + 1, false));
  // An empty slot costs nothing, so placing no times is free however many slots there are.
  for (std::size_t j = 0; j <= m; ++j) cost[0][j] = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = i; j <= m; ++j) {
      const double skip = cost[i][j - 1];
      const double take = cost[i - 1][j - 1] + std::fabs(times[i - 1] - slots[j - 1]);
      // On a tie the time goes to the earlier slot, reached by skipping this one.
      if (take < skip) {
        // For the time 1.5 and slots 1 and 2, the first slot is taken at cost 0.5. At the second,
        // take is also 0.5, not less than skip, so the first slot stays.
        cost[i][j] = take;
        took[i][j] = true;
      } else {
        cost[i][j] = skip;
      }
    }
  }
  std::size_t j = m;
  // A false took[i][j] means that slot j-1 stays empty. For finite times the inner loop stops at j
  // = i at the latest, because took[i][i] is set there.
  for (std::size_t i = n; i >= 1; --i) {
    while (!took[i][j]) --j;
    slot_of[i - 1] = static_cast<int>(j - 1);
    --j;
  }
  return true;
}

Status AssignedNominalMean(const std::vector<SubjectCurve>& subjects, const std::string& group,
                           const std::vector<double>& nominal_times, GroupMean& mean) {
  mean = GroupMean{};
  for (const SubjectCurve& subject : subjects) {
    std::vector<double> times;
    for (const BlqSample& s : subject.samples) times.push_back(s.time);
    std::vector<int> slot_of;
    if (!AssignInOrder(times, nominal_times, slot_of)) {
      return Status::Error("subject " + subject.id + " has " + std::to_string(times.size()) +
                           " samples for " + std::to_string(nominal_times.size()) +
                           " nominal times (its times: " + TimesOf(subject) + ")");
    }
    mean.slots.push_back(slot_of);
  }
  std::string list;
  for (double t : nominal_times) list += (list.empty() ? "" : ",") + MessageNumber(t);
  // The rule quotes the whole list, including the times that KeepHalfShared then leaves out.
  mean.rule = "the samples assigned in order to the nominal times " + list;
  return KeepHalfShared(subjects, group, nominal_times, mean);
}

Status ColumnNominalMean(const std::vector<SubjectCurve>& subjects, const std::string& group,
                         const std::string& column, GroupMean& mean) {
  mean = GroupMean{};
  // Every sample must have a nominal value here. The first double seen for a key is the one kept,
  // and the map's order makes the times increasing.
  std::map<float, double> distinct;  // by single-precision value, as the records store times
  for (const SubjectCurve& subject : subjects) {
    for (const BlqSample& s : subject.samples) distinct.emplace(static_cast<float>(*s.nominal), *s.nominal);
  }
  std::vector<double> times;
  std::map<float, int> index;
  for (const auto& [key, t] : distinct) {
    index[key] = static_cast<int>(times.size());
    times.push_back(t);
  }
  for (const SubjectCurve& subject : subjects) {
    std::vector<int> slots;
    std::map<int, int> line_at;
    for (const BlqSample& s : subject.samples) {
      const int slot = index.at(static_cast<float>(*s.nominal));
      // emplace leaves an existing entry alone, so on a duplicate the iterator still gives the
      // line of the earlier sample for the message.
      auto [it, fresh] = line_at.emplace(slot, s.line);
      if (!fresh) {
        return Status::Error("line " + std::to_string(s.line) + ": subject " + subject.id +
                             " has two samples at nominal time " + MessageNumber(*s.nominal) + " (lines " +
                             std::to_string(it->second) + " and " + std::to_string(s.line) + ")");
      }
      slots.push_back(slot);
    }
    mean.slots.push_back(slots);
  }
  mean.rule = "the samples at the nominal times of column " + column;
  return KeepHalfShared(subjects, group, times, mean);
}

// Needs at least one subject, since the first one sets the expected number of samples. On false
// the mean is left empty.
bool OrderPairedMean(const std::vector<SubjectCurve>& subjects, GroupMean& mean) {
  mean = GroupMean{};
  const std::size_t n = subjects.front().samples.size();
  for (const SubjectCurve& subject : subjects) {
    if (subject.samples.size() != n) return false;
  }
  for (std::size_t k = 0; k < n; ++k) {
    double sum = 0;
    for (const SubjectCurve& subject : subjects) sum += subject.samples[k].time;
    mean.points.push_back({sum / static_cast<double>(subjects.size()), 0, false, {}, 0, {}});
  }
  // Point k is made of every subject's k-th sample, so all subjects share the slots 0 to n-1.
  std::vector<int> in_order(n);
  for (std::size_t k = 0; k < n; ++k) in_order[k] = static_cast<int>(k);
  mean.slots.assign(subjects.size(), in_order);
  mean.rule = "the samples paired by their order, at the mean of their actual times";
  mean.paired_by_order = true;
  FillMeanPoints(subjects, mean);
  return true;
}

}  // namespace felk::tool
