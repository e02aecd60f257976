/*
 * Turns a page's text lines into a fixed-size record and back, and finds the file of such records.
 * Both directions use the same layout constants, so a change to these makes existing files
 * unreadable.
 */
#include "launcher/model_dat.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/program_start.h"

namespace felk {

std::vector<std::string> DecodeModelPage(const std::uint8_t* record) {
  // The count is signed: bytes ff ff give -1, which becomes 0 lines, while 13 00 gives 19, which
  // becomes 18.
  auto count = static_cast<std::int16_t>(record[0] | (record[1] << 8));
  int n = std::clamp<int>(count, 0, kModelPageLines);
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) {
    const auto* line = record + kModelLinesOffset + kModelLineWidth * i;
    lines.emplace_back(reinterpret_cast<const char*>(line), kModelLineWidth);
  }
  return lines;
}

std::vector<std::uint8_t> EncodeModelPage(const std::vector<std::string>& lines) {
  // Zero filling covers the unused tail, from byte 2 + 80 * 18 = 1442 on.
  std::vector<std::uint8_t> record(kModelRecordLength, 0);
  int n = std::min<int>(static_cast<int>(lines.size()), kModelPageLines);
  record[0] = static_cast<std::uint8_t>(n & 0xff);
  record[1] = static_cast<std::uint8_t>((n >> 8) & 0xff);
  for (int i = 0; i < kModelPageLines; ++i) {
    std::string text = i < n ? lines[i].substr(0, kModelLineWidth) : std::string();
    text.resize(kModelLineWidth, ' ');
    std::copy(text.begin(), text.end(), record.begin() + kModelLinesOffset + kModelLineWidth * i);
  }
  return record;
}

std::string FindModelFile() {
  // A copy in the current directory wins over the one beside the executables.
  if (FileExists(kModelFileName)) return ResolveNoCase(kModelFileName);
  std::string dir = ExecutableDirectory();
  std::string beside = ResolveNoCase(kModelFileName, dir);
  if (FileExists(dir + "/" + beside)) return dir + "/" + beside;
  return {};
}

}  // namespace felk
