// Byte helpers for the fixed-record files: 2-byte little-endian signed integers and 4-byte
// Microsoft Binary Format singles, assembled byte by byte.
#pragma once

#include <bit>
#include <cstdint>

namespace felk {

namespace mbf_detail {
// MBF: byte 3 is the exponent e (0 means zero), bit 7 of byte 2 the sign, the rest a 23-bit
// mantissa below an implied leading 1; value = 0.1m (binary) x 2^(e - 128). An IEEE single
// and an MBF number share the 23-bit mantissa; the MBF exponent is the IEEE one plus 2. For
// every normal float whose exponent fits (E up to 253) and every MBF number that gives a
// normal float (e from 3) the coding is a move of bits, done inline here (the records hold
// dozens of numbers each); the rest take the general way.
void PutMbfGeneral(std::uint8_t* dst, float value);
float GetMbfGeneral(const std::uint8_t* src);
}  // namespace mbf_detail

inline void PutInt16LE(std::uint8_t* dst, int value) {  // value is cut to 16 bits two's complement
  const auto bits = static_cast<std::uint16_t>(static_cast<unsigned>(value) & 0xFFFFu);
  dst[0] = static_cast<std::uint8_t>(bits & 0xFF);
  dst[1] = static_cast<std::uint8_t>(bits >> 8);
}

inline int GetInt16LE(const std::uint8_t* src) {
  const int bits = src[0] | (src[1] << 8);
  return bits >= 0x8000 ? bits - 0x10000 : bits;
}

// float -> MBF: exact for every float MBF can hold; too large (infinities included) saturates
// to the largest MBF magnitude with its sign, too small becomes 0; NaN is written as 0.
inline void PutMbf(std::uint8_t* dst, float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t ieee_exponent = (bits >> 23) & 0xFF;
  if (ieee_exponent < 1 || ieee_exponent > 253) {
    mbf_detail::PutMbfGeneral(dst, value);
    return;
  }
  dst[0] = static_cast<std::uint8_t>(bits & 0xFF);
  dst[1] = static_cast<std::uint8_t>((bits >> 8) & 0xFF);
  dst[2] = static_cast<std::uint8_t>(((bits >> 16) & 0x7F) | ((bits >> 24) & 0x80));
  dst[3] = static_cast<std::uint8_t>(ieee_exponent + 2);
}

// MBF -> float: exact, except that the two smallest MBF exponents lie in the float's denormal
// range and keep only the bits a denormal can hold.
inline float GetMbf(const std::uint8_t* src) {
  const int exponent = src[3];
  if (exponent < 3) return mbf_detail::GetMbfGeneral(src);
  const std::uint32_t bits = (static_cast<std::uint32_t>(src[2] & 0x80) << 24) |
                             (static_cast<std::uint32_t>(exponent - 2) << 23) |
                             (static_cast<std::uint32_t>(src[2] & 0x7F) << 16) |
                             (static_cast<std::uint32_t>(src[1]) << 8) | src[0];
  return std::bit_cast<float>(bits);
}

}  // namespace felk
