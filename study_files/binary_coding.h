// Byte helpers for the fixed-record files: 2-byte little-endian signed integers and 4-byte
// Microsoft Binary Format singles, assembled byte by byte.
#pragma once

#include <cstdint>

namespace felk {

void PutInt16LE(std::uint8_t* dst, int value);  // value is cut to 16 bits two's complement
int GetInt16LE(const std::uint8_t* src);
// float -> MBF: exact for every float MBF can hold; too large saturates to the largest MBF
// magnitude, too small becomes 0; NaN is written as 0 (callers never pass one).
void PutMbf(std::uint8_t* dst, float value);
float GetMbf(const std::uint8_t* src);  // MBF -> float (exact; every MBF single fits a float)

}  // namespace felk
