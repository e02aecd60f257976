// How each group's mean record was made at the import, kept in BASE.IDS beside the subjects'
// identifiers: one line per mean record with the rule in words, and one per subject record
// with the mean point each of its samples went into. Each line carries the fingerprint of its
// record, so that data edited since the import show no rule rather than a wrong one. Readers
// of the identifiers skip these lines, as they start with a word.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "study_files/data_file.h"

namespace felk::tool {

// Lines for the records (records[n] is data record n + 1): rules[n] for a mean record (empty:
// none), slots[n] for a subject record (from 0, -1 for a sample in no mean point).
std::string FormatMeanRules(const std::vector<CtRecord>& records,
                            const std::vector<std::string>& rules,
                            const std::vector<std::vector<int>>& slots);

// "group 1: its mean record is the samples paired by their order, ..." for every group whose
// mean record still holds what the import made; nothing for a study typed in felkin.
std::vector<std::string> MeanRuleNotes(const std::string& base);

class MeanRules {
 public:
  void Load(const std::string& base);
  // The rule that made the mean record as read now; "" when unknown or edited since.
  std::string RuleOf(const CtRecord& mean) const;
  // The mean point of each sample of the subject record as read now.
  std::optional<std::vector<int>> SlotsOf(const CtRecord& subject) const;

 private:
  std::map<int, std::pair<std::uint64_t, std::string>> rules_;
  std::map<int, std::pair<std::uint64_t, std::vector<int>>> slots_;
};

}  // namespace felk::tool
