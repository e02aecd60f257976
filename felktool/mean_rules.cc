/*
 * Turns the rules and sample slots of an import into text lines, and reads them back into two maps
 * keyed by data record number. FormatMeanRules only builds the text; Load must run before RuleOf
 * or SlotsOf can find anything. Both lookups compute the fingerprint of the record handed in and
 * compare it with the stored one.
 */
#include "felktool/mean_rules.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "platform/files.h"
#include "study_files/study_files.h"
#include "felktool/subject_ids.h"

namespace felk::tool {
namespace {

std::string Head(const char* word, const CtRecord& r) {
  char head[64];
  std::snprintf(head, sizeof head, "%s %d %016" PRIx64, word, r.DataNo, RecordFingerprint(r));
  return head;
}

}  // namespace

std::string FormatMeanRules(const std::vector<CtRecord>& records,
                            const std::vector<std::string>& rules,
                            const std::vector<std::vector<int>>& slots) {
  std::string text;
  for (std::size_t n = 0; n < records.size(); ++n) {
    // Both lists may be shorter than the records; a record past their end gets no line.
    if (n < rules.size() && !rules[n].empty()) text += Head("mean", records[n]) + " " + rules[n] + "\n";
    if (n < slots.size() && !slots[n].empty()) {
      text += Head("slots", records[n]);
      // Slots are written from 1, so that -1 becomes 0: {0, 1, 2, -1} is stored as "1 2 3 0".
      for (int slot : slots[n]) text += " " + std::to_string(slot + 1);
      text += "\n";
    }
  }
  return text;
}

void MeanRules::Load(const std::string& base) {
  rules_.clear();
  slots_.clear();
  std::string text;
  const std::string file = SubjectIdsFileName(base);
  // The maps are already empty, so a missing file or a failed read means no rules, not those of
  // the previous study.
  if (!FileExists(file) || !ReadWholeFile(file, text)) return;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string word, fingerprint_text;
    int data_no = 0;
    if (!(fields >> word >> data_no >> fingerprint_text) || (word != "mean" && word != "slots")) continue;
    std::uint64_t fingerprint = 0;
    if (std::sscanf(fingerprint_text.c_str(), "%" SCNx64, &fingerprint) != 1) continue;
    if (word == "mean") {
      std::string rule;
      std::getline(fields >> std::ws, rule);
      if (!rule.empty()) rules_[data_no] = {fingerprint, rule};
      continue;
    }
    std::vector<int> slots;
    int slot = 0;
    while (fields >> slot) slots.push_back(slot - 1);
    // Reading stops at the end of the line or at something that is no number. "1 x" stops before
    // the end, so the line is dropped and an earlier good one for that record stays.
    if (!fields.eof()) continue;  // a damaged line gives nothing
    slots_[data_no] = {fingerprint, slots};
  }
}

std::vector<std::string> MeanRuleNotes(const std::string& base) {
  std::vector<std::string> notes;
  MeanRules rules;
  rules.Load(base);
  const StudyFileNames names = StudyFilesFor(base);
  StudyTitle title;
  DataFile data;
  if (!ReadTitle(names.title, title) || !data.OpenForReading(names.data)) return notes;
  // The mean records come first in the data file, so group g has record g.
  for (int g = 1; g <= title.GroupCount; ++g) {
    CtRecord mean;
    if (!data.Read(g, mean)) continue;
    const std::string rule = rules.RuleOf(mean);
    if (!rule.empty()) notes.push_back("group " + std::to_string(g) + ": its mean record is " + rule);
  }
  return notes;
}

std::string MeanRules::RuleOf(const CtRecord& mean) const {
  auto it = rules_.find(mean.DataNo);
  if (it == rules_.end() || it->second.first != RecordFingerprint(mean)) return "";
  return it->second.second;
}

std::optional<std::vector<int>> MeanRules::SlotsOf(const CtRecord& subject) const {
  auto it = slots_.find(subject.DataNo);
  if (it == slots_.end() || it->second.first != RecordFingerprint(subject)) return std::nullopt;
  // A slot list is usable only with one entry per sample, as callers match the two by position.
  if (it->second.second.size() != static_cast<std::size_t>(subject.PairCount)) return std::nullopt;
  return it->second.second;
}

}  // namespace felk::tool
