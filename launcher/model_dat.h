// MODEL.DAT, the model-definition pages: 12 records of 1600 bytes, record k at byte offset
// 1600 * (k - 1).
//
//   offset          width  content
//   0               2      line count n, 2-byte little-endian signed integer, 1 to 18
//   2 + 80 (i - 1)  80     text line i (i = 1..18), code page 437, padded with blanks
//   1442            158    not used (zero bytes)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace felk {

constexpr int kModelRecordLength = 1600;
constexpr int kModelPageCount = 12;
constexpr int kModelPageLines = 18;
constexpr int kModelLineWidth = 80;
constexpr int kModelLinesOffset = 2;
constexpr const char* kModelFileName = "MODEL.DAT";

// The shown lines of a record (line count clamped to 0..18), each 80 characters.
std::vector<std::string> DecodeModelPage(const std::uint8_t* record);
// One record from up to 18 lines of code-page-437 text of at most 80 characters each.
std::vector<std::uint8_t> EncodeModelPage(const std::vector<std::string>& lines);

// MODEL.DAT in the current directory (any letter case), else beside the executables; empty
// when there is none.
std::string FindModelFile();

}  // namespace felk
