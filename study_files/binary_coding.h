// Byte helpers for the fixed-record files: 2-byte little-endian signed integers and 4-byte
// Microsoft Binary Format singles, assembled byte by byte.
#pragma once

#include <cstdint>

namespace felk {

void PutInt16LE(std::uint8_t* dst, int value);  // value is cut to 16 bits two's complement
int GetInt16LE(const std::uint8_t* src);
// float -> MBF: exact for every float MBF can hold; too large (infinities included) saturates
// to the largest MBF magnitude with its sign, too small becomes 0; NaN is written as 0.
void PutMbf(std::uint8_t* dst, float value);
// MBF -> float: exact, except that the two smallest MBF exponents lie in the float's denormal
// range and keep only the bits a denormal can hold.
float GetMbf(const std::uint8_t* src);

}  // namespace felk
