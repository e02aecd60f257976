#include "study_files/binary_coding.h"

#include <cmath>
#include <cstring>

namespace felk {
namespace {

// MBF: byte 3 is the exponent e (0 means zero), bit 7 of byte 2 the sign, the rest a 23-bit
// mantissa below an implied leading 1; value = 0.1m (binary) x 2^(e - 128).
constexpr int kMbfBias = 128;
constexpr int kMbfMaxExponent = 255;
constexpr std::uint32_t kMbfMantissaMask = 0x7FFFFF;

// An IEEE single and an MBF number share the 23-bit mantissa below an implied 1; the MBF
// exponent is the IEEE one plus 2 (1.m x 2^(E - 127) is 0.1m x 2^(E + 2 - 128)). For every
// normal float whose exponent fits (E up to 253) and every MBF number that gives a normal
// float (e from 3) the coding is a move of bits; the rest take the general way.
constexpr int kIeeeToMbfExponent = 2;
constexpr std::uint32_t kLargestMovedIeeeExponent = 253;
constexpr int kSmallestMovedMbfExponent = 3;

std::uint32_t BitsOf(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

void PutMbfParts(std::uint8_t* dst, bool negative, std::uint32_t mantissa23, int exponent) {
  dst[0] = static_cast<std::uint8_t>(mantissa23 & 0xFF);
  dst[1] = static_cast<std::uint8_t>((mantissa23 >> 8) & 0xFF);
  dst[2] = static_cast<std::uint8_t>(((mantissa23 >> 16) & 0x7F) | (negative ? 0x80 : 0x00));
  dst[3] = static_cast<std::uint8_t>(exponent);
}

}  // namespace

void mbf_detail::PutMbfGeneral(std::uint8_t* dst, float value) {
  const std::uint32_t bits = BitsOf(value);
  const std::uint32_t ieee_exponent = (bits >> 23) & 0xFF;
  if (ieee_exponent >= 1 && ieee_exponent <= kLargestMovedIeeeExponent) {
    PutMbfParts(dst, (bits >> 31) != 0, bits & kMbfMantissaMask,
                static_cast<int>(ieee_exponent) + kIeeeToMbfExponent);
    return;
  }
  if (std::isnan(value) || value == 0.0f) {
    std::memset(dst, 0, 4);
    return;
  }
  const bool negative = std::signbit(value);
  if (std::isinf(value)) {
    PutMbfParts(dst, negative, kMbfMantissaMask, kMbfMaxExponent);
    return;
  }
  int binary_exponent = 0;
  // |value| = fraction x 2^binary_exponent with fraction in [0.5, 1): exactly MBF's 0.1m form.
  const double fraction = std::frexp(std::fabs(static_cast<double>(value)), &binary_exponent);
  const int exponent = binary_exponent + kMbfBias;
  if (exponent <= 0) {  // below the smallest MBF magnitude
    std::memset(dst, 0, 4);
    return;
  }
  if (exponent > kMbfMaxExponent) {
    PutMbfParts(dst, negative, kMbfMantissaMask, kMbfMaxExponent);
    return;
  }
  // A float has at most 24 significant bits, so this product is an exact integer.
  const auto mantissa24 = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
  PutMbfParts(dst, negative, mantissa24 & kMbfMantissaMask, exponent);
}

float mbf_detail::GetMbfGeneral(const std::uint8_t* src) {
  const int exponent = src[3];
  if (exponent == 0) return 0.0f;
  const std::uint32_t mantissa23 = (static_cast<std::uint32_t>(src[2] & 0x7F) << 16) |
                                   (static_cast<std::uint32_t>(src[1]) << 8) | src[0];
  if (exponent >= kSmallestMovedMbfExponent) {
    const std::uint32_t bits = (static_cast<std::uint32_t>(src[2] & 0x80) << 24) |
                               (static_cast<std::uint32_t>(exponent - kIeeeToMbfExponent) << 23) |
                               mantissa23;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  const std::uint32_t mantissa24 = 0x800000u | mantissa23;
  const double magnitude = std::ldexp(static_cast<double>(mantissa24), exponent - kMbfBias - 24);
  const auto result = static_cast<float>(magnitude);  // largest MBF is below FLT_MAX
  return (src[2] & 0x80) ? -result : result;
}

}  // namespace felk
