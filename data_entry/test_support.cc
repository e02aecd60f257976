/*
 * Supports tests that type keys into the data-entry program and then inspect the files, sounds and
 * screen it leaves. WriteStudy builds a study with recognisable values, RunEntry plays the keys,
 * and HandDecode takes the stored bytes apart with its own arithmetic. A mistake in the package's
 * number decoding therefore cannot hide itself by being used on both sides of a comparison.
 */
#include "data_entry/test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "codes/study_codes.h"
#include "data_entry/data_entry.h"
#include "testing/study_builder.h"

namespace felk::entry_test {

namespace fs = std::filesystem;

std::string Repeat(const std::string& keys, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += keys;
  return out;
}

std::string RecordKeys(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string keys = std::to_string(pairs.size()) + "\r";
  for (const auto& [t, c] : pairs) keys += t + "\r" + c + "\r";
  return keys + "\ry";
}

bool HasFile(const std::string& name) { return fs::exists(name); }

// The temporary stream is destroyed at the end of the statement, so the content is flushed before
// the function returns.
void WriteFlag(const std::string& content) { std::ofstream("SIMPLE", std::ios::binary) << content; }

// Low byte first, two's complement: bytes FE FF give 65534, and subtracting 65536 gives -2.
int HandInt16(const std::string& bytes, std::size_t offset) {
  const int low = static_cast<unsigned char>(bytes.at(offset));
  const int high = static_cast<unsigned char>(bytes.at(offset + 1));
  const int value = low | (high << 8);
  return value >= 0x8000 ? value - 0x10000 : value;
}

// Byte 3 is the exponent, the top bit of byte 2 the sign, and the other 23 bits a fraction with an
// implied leading 1. Bytes 00 00 20 84 give exponent 132 and fraction 0.25, so 1.25 * 2^3 = 10.
float HandMbf(const std::string& bytes, std::size_t offset) {
  auto byte = [&](int i) { return static_cast<unsigned char>(bytes.at(offset + i)); };
  const int exponent = byte(3);
  if (exponent == 0) return 0;
  const long mantissa = ((byte(2) & 0x7f) << 16) | (byte(1) << 8) | byte(0);
  const double value = (1.0 + mantissa / 8388608.0) * std::pow(2.0, exponent - 129);
  return static_cast<float>((byte(2) & 0x80) ? -value : value);
}

HandRecord HandDecode(const std::string& file, int record_no) {
  // Records are 300 bytes and numbered from 1, so record 3 starts at byte 600.
  const std::size_t at = 300 * static_cast<std::size_t>(record_no - 1);
  HandRecord r{HandInt16(file, at),
               HandInt16(file, at + 2),
               HandInt16(file, at + 4),
               HandMbf(file, at + 6),
               HandInt16(file, at + 10),
               HandMbf(file, at + 12),
               HandInt16(file, at + 16),
               {},
               {}};
  // Each pair takes 8 bytes, time then concentration. The limit of 30 keeps a bad count from
  // reading past the record: the last pair ends at byte 258.
  for (int k = 0; k < r.pairs && k < 30; ++k) {
    r.times.push_back(HandMbf(file, at + 18 + 8 * k));
    r.concs.push_back(HandMbf(file, at + 22 + 8 * k));
  }
  return r;
}

StudyTitle WriteStudy(const std::string& base, int route, const std::vector<int>& subjects) {
  StudyTitle title = MakeStudyTitle(base, route, subjects);
  title.TitleItems[10].value = "mg ";
  for (int g = 0; g < title.GroupCount; ++g) {
    title.GroupTable[g].Dose = 100.0f * (g + 1);
    title.GroupTable[g].InfusionTime = route == kInfusion ? 2.0f : 0.0f;
  }
  std::vector<CtRecord> data;
  auto add = [&](int group) {
    // The number follows from the order of the add calls, so the group means must be added before
    // the subjects.
    const int record_no = static_cast<int>(data.size()) + 1;
    CtRecord record;
    record.RouteCode = route;
    record.GroupNo = group;
    record.GroupSubjectCount = subjects[group - 1];
    record.Dose = title.GroupTable[group - 1].Dose;
    record.InfusionTime = title.GroupTable[group - 1].InfusionTime;
    record.PairCount = record_no <= 30 ? record_no : 30;
    for (int k = 1; k <= record.PairCount; ++k) {
      // Record 4, pair 2 gets time 42 and concentration 4.2.
      record.Times[k - 1] = static_cast<float>(record_no * 10 + k);
      record.Concentrations[k - 1] = static_cast<float>(record_no) + k / 10.0f;
    }
    data.push_back(record);
  };
  for (int g = 1; g <= title.GroupCount; ++g) add(g);
  for (int g = 1; g <= title.GroupCount; ++g) {
    for (int j = 0; j < subjects[g - 1]; ++j) add(g);
  }
  WriteStudyFiles(base, title, data);
  return title;
}

ScriptRun RunEntry(const std::string& keys, const ScriptOptions& options) {
  return RunScripted(RunDataEntry, "felkin", keys, options);
}

int BeepCount(const ScriptRun& run) {
  int count = 0;
  for (const std::string& sound : run.sounds) count += sound == "beep";
  return count;
}

std::string ScreenText(const ScriptRun& run, int row, int from, int to) {
  std::string text;
  for (int col = from; col <= to; ++col) {
    // Rows and columns are given from 1, while the screen array counts from 0.
    text += static_cast<char>(run.final_screen[row - 1][col - 1].ch);
  }
  return text;
}

}  // namespace felk::entry_test
