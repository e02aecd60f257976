#include "study_files/binary_coding.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <limits>

namespace felk {
namespace {

using Bytes4 = std::array<std::uint8_t, 4>;

Bytes4 Mbf(float value) {
  Bytes4 bytes{};
  PutMbf(bytes.data(), value);
  return bytes;
}

TEST(Int16Test, KnownBytes) {
  struct Case {
    int value;
    std::uint8_t lo, hi;
    int read_back;
  } cases[] = {
      {30, 0x1E, 0x00, 30},        {0, 0x00, 0x00, 0},           {-1, 0xFF, 0xFF, -1},
      {32767, 0xFF, 0x7F, 32767},  {-32768, 0x00, 0x80, -32768}, {300, 0x2C, 0x01, 300},
      {65536 + 5, 0x05, 0x00, 5},   // cut to 16 bits
      {32768, 0x00, 0x80, -32768},  // two's complement wrap
  };
  for (const Case& c : cases) {
    std::uint8_t bytes[2];
    PutInt16LE(bytes, c.value);
    EXPECT_EQ(bytes[0], c.lo) << c.value;
    EXPECT_EQ(bytes[1], c.hi) << c.value;
    EXPECT_EQ(GetInt16LE(bytes), c.read_back) << c.value;
  }
}

TEST(MbfTest, KnownBytesBothWays) {
  struct Case {
    float value;
    Bytes4 bytes;  // bytes 0..3 as in the file
  } cases[] = {
      {1.0f, {0x00, 0x00, 0x00, 0x81}},  {-1.0f, {0x00, 0x00, 0x80, 0x81}},
      {0.0f, {0x00, 0x00, 0x00, 0x00}},  {0.5f, {0x00, 0x00, 0x00, 0x80}},
      {2.0f, {0x00, 0x00, 0x00, 0x82}},  {3.0f, {0x00, 0x00, 0x40, 0x82}},
      {10.0f, {0x00, 0x00, 0x20, 0x84}}, {-100.0f, {0x00, 0x00, 0xC8, 0x87}},
      {0.1f, {0xCD, 0xCC, 0x4C, 0x7D}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Mbf(c.value), c.bytes) << c.value;
    EXPECT_EQ(GetMbf(c.bytes.data()), c.value) << c.value;
  }
}

TEST(MbfTest, ValuesOutsideTheRange) {
  const Bytes4 largest{0xFF, 0xFF, 0x7F, 0xFF};
  const Bytes4 largest_negative{0xFF, 0xFF, 0xFF, 0xFF};
  const Bytes4 zero{};
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(Mbf(FLT_MAX), largest);
  EXPECT_EQ(Mbf(std::ldexp(1.0f, 127)), largest);  // the first power of two MBF cannot hold
  EXPECT_EQ(Mbf(inf), largest);
  EXPECT_EQ(Mbf(-inf), largest_negative);
  EXPECT_EQ(Mbf(std::numeric_limits<float>::quiet_NaN()), zero);
  EXPECT_EQ(Mbf(-0.0f), zero);
  EXPECT_EQ(Mbf(std::ldexp(1.0f, -129)), zero);  // just below the smallest MBF magnitude
  EXPECT_EQ(Mbf(std::ldexp(1.0f, -128)), (Bytes4{0, 0, 0, 0x01}));
  // The largest MBF value is a float and comes back exactly.
  EXPECT_EQ(GetMbf(largest.data()), std::ldexp(float(0xFFFFFF), 255 - 128 - 24));
  // A zero exponent means 0 whatever the other bytes hold.
  const Bytes4 zero_exponent{0x12, 0x34, 0xD6, 0x00};
  EXPECT_EQ(GetMbf(zero_exponent.data()), 0.0f);
}

// Every MBF exponent, both signs and a spread of mantissas decode to a float and encode back to
// the same bytes. Exponents 1 and 2 land in the float's denormal range, where only mantissas
// without their lowest bits survive.
TEST(MbfTest, EveryExponentRoundTrips) {
  const std::uint32_t mantissas[] = {0x000000, 0x000001, 0x000003, 0x2AAAAA,
                                     0x400000, 0x555555, 0x7FFFFC, 0x7FFFFF};
  for (int exponent = 1; exponent <= 255; ++exponent) {
    for (std::uint32_t mantissa : mantissas) {
      if (exponent <= 2 && (mantissa & 0x3) != 0) continue;
      for (std::uint8_t sign : {0x00, 0x80}) {
        const Bytes4 bytes{static_cast<std::uint8_t>(mantissa & 0xFF),
                           static_cast<std::uint8_t>((mantissa >> 8) & 0xFF),
                           static_cast<std::uint8_t>(((mantissa >> 16) & 0x7F) | sign),
                           static_cast<std::uint8_t>(exponent)};
        const float value = GetMbf(bytes.data());
        ASSERT_TRUE(std::isfinite(value));
        ASSERT_EQ(Mbf(value), bytes) << "exponent " << exponent << " mantissa " << mantissa;
      }
    }
  }
}

// Every float from 2^-128 up to the largest MBF magnitude survives float -> MBF -> float
// exactly, the denormal floats of that range included.
TEST(MbfTest, EveryFloatExponentRoundTrips) {
  for (int exponent = -128; exponent <= 126; ++exponent) {
    for (float fraction : {1.0f, 1.5f, 1.9999999f, 1.3333334f}) {
      const float value = std::ldexp(fraction, exponent);
      const Bytes4 bytes = Mbf(value);
      ASSERT_EQ(GetMbf(bytes.data()), value) << value;
      ASSERT_EQ(GetMbf(Mbf(-value).data()), -value) << value;
    }
  }
}

}  // namespace
}  // namespace felk
