/*
 * Ties identifiers to data records through a hash of each record's content. FormatSubjectIds
 * writes number, fingerprint and identifier; Load reads them back, and IdOf hashes the record
 * again and compares. Writing and checking share RecordFingerprint, so any change to its result
 * makes the identifiers in existing files stop matching.
 */
#include "felktool/subject_ids.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "platform/files.h"

namespace felk::tool {
namespace {

constexpr const char* kHeader = "felktool subject identifiers 1";

}  // namespace

std::string SubjectIdsFileName(const std::string& base) { return ResolveNoCase(base + ".IDS"); }

std::uint64_t RecordFingerprint(const CtRecord& record) {
  // The group's subject count is left out: appending a subject to the group leaves the others'
  // data as they were.
  CtRecord r = record;
  r.GroupSubjectCount = 0;
  std::uint8_t bytes[kCtRecordLength];
  // The encoded record is hashed rather than the struct, so padding bytes in memory cannot alter
  // the result.
  EncodeCtRecord(r, r.DataNo, bytes);
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

std::string FormatSubjectIds(const std::vector<CtRecord>& records,
                             const std::vector<std::string>& ids) {
  std::string text = std::string(kHeader) + "\n";
  for (std::size_t n = 0; n < records.size() && n < ids.size(); ++n) {
    if (ids[n].empty()) continue;
    char head[48];
    std::snprintf(head, sizeof head, "%d %016" PRIx64 " ", records[n].DataNo,
                  RecordFingerprint(records[n]));
    text += head + ids[n] + "\n";
  }
  return text;
}

void SubjectIds::Load(const std::string& base) {
  // Cleared before anything can fail, so no identifiers of an earlier study survive.
  by_data_no_.clear();
  std::string text;
  if (!FileExists(SubjectIdsFileName(base)) || !ReadWholeFile(SubjectIdsFileName(base), text)) return;
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return;
  while (std::getline(in, line)) {
    int data_no = 0;
    std::uint64_t fingerprint = 0;
    // sscanf does not count %n in its result. It stores the offset where the identifier starts,
    // and taking the rest of the line from there keeps identifiers with spaces whole.
    int used = 0;
    if (std::sscanf(line.c_str(), "%d %" SCNx64 " %n", &data_no, &fingerprint, &used) != 2 ||
        used <= 0 || static_cast<std::size_t>(used) >= line.size()) {
      continue;
    }
    by_data_no_[data_no] = {fingerprint, line.substr(static_cast<std::size_t>(used))};
  }
}

std::string SubjectIds::IdOf(const CtRecord& record) const {
  auto it = by_data_no_.find(record.DataNo);
  if (it == by_data_no_.end() || it->second.first != RecordFingerprint(record)) return "";
  return it->second.second;
}

}  // namespace felk::tool
