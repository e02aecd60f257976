// Helpers for the data-entry tests: a fresh working directory per test, keys, study fixtures
// and an independent reading of the record bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/file_bytes.h"
#include "testing/scratch_dir.h"
#include "testing/test_console.h"
#include "study_files/data_file.h"
#include "study_files/title_file.h"

namespace felk::entry_test {

inline const std::string kUp = "\x1b[A", kDown = "\x1b[B", kRight = "\x1b[C", kLeft = "\x1b[D";
std::string Repeat(const std::string& keys, int count);
// The keys of one record in the record-entry procedure: the count, each time and
// concentration, then Enter on the command line and y.
std::string RecordKeys(const std::vector<std::pair<std::string, std::string>>& pairs);

using felk::ReadFileBytes;
bool HasFile(const std::string& name);
void WriteFlag(const std::string& content);

// Read by hand from the bytes, independently of the package's decoder.
int HandInt16(const std::string& bytes, std::size_t offset);
float HandMbf(const std::string& bytes, std::size_t offset);
struct HandRecord {
  int data_no, route, subjects;
  float dose;
  int group;
  float infusion;
  int pairs;
  std::vector<float> times, concs;
};
HandRecord HandDecode(const std::string& file_bytes, int record_no);

// A study "TEST" with the given subject counts; record r holds r pairs of marker values
// (times r*10 + k, concentrations r + k / 10), so that moved records can be recognised.
StudyTitle WriteStudy(const std::string& base, int route, const std::vector<int>& subjects);
// The marker time of pair 1 of a record written by WriteStudy as record r.
inline float MarkerOf(int record_no) { return static_cast<float>(record_no * 10 + 1); }

ScriptRun RunEntry(const std::string& keys, const ScriptOptions& options = {});
int BeepCount(const ScriptRun& run);
// Columns from..to of a row of the final screen, as code-page-437 bytes.
std::string ScreenText(const ScriptRun& run, int row, int from, int to);

}  // namespace felk::entry_test
