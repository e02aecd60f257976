// The subjects' own identifiers (S-205, 001-004, ...), kept beside a study in BASE.IDS: one
// line per subject's data record with a fingerprint of that record, so that a record whose
// data changed since the import (an edit in felkin, a deletion that moved the records up)
// shows no identifier rather than someone else's.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/status.h"
#include "study_files/data_file.h"

namespace felk::tool {

std::string SubjectIdsFileName(const std::string& base);  // BASE.IDS, matched ignoring case

// Of the record's data number, group, dose, infusion time, route and points.
std::uint64_t RecordFingerprint(const CtRecord& record);

// The file's text for the records (records[n] is data record n + 1) and their identifiers
// (empty for the group means, which get no line).
std::string FormatSubjectIds(const std::vector<CtRecord>& records,
                             const std::vector<std::string>& ids);

class SubjectIds {
 public:
  // Reads BASE.IDS; a study without one (typed in felkin) has no identifiers. A damaged line
  // is skipped: it can only lose an identifier, never give a wrong one.
  void Load(const std::string& base);
  // The identifier of the record as read now, or "" when there is none or its data changed.
  std::string IdOf(const CtRecord& record) const;
  bool Empty() const { return by_data_no_.empty(); }

 private:
  std::map<int, std::pair<std::uint64_t, std::string>> by_data_no_;
};

}  // namespace felk::tool
