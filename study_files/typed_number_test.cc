#include "study_files/typed_number.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "study_files/binary_coding.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

TEST(TypedNumberTest, OnlyNumbersStoredAsTypedAreTaken) {
  const struct {
    const char* typed;
    bool taken;
  } kCases[] = {
      {"1e39", false},          // shown as 3.402823E+38, stored as 1.701412E+38
      {"-1e39", false},
      {"3.4e38", false},        // a single, but above what a study file holds
      {"1.701411E+38", true},   // the largest seven digits the files hold
      {"-1.701411e38", true},
      {"1.701412e38", false},   // the largest stored number rounded up: just above it
      {"1e-45", false},         // a denormal: shown and stored as 0
      {"1e-50", false},         // below every single: reads as 0
      {"-0.00000e-60", true},   // zero, however it is written
      {"1.2e-38", true},        // just above FLT_MIN
      {"1.1e-38", false},
      {"0", true},
      {".0001", true},
      {" 25.5 ", true},
      {"-3", true},
      {"1D2", true},
      {"abc", true},            // not a number: the caller's own check
  };
  for (const auto& c : kCases) EXPECT_EQ(StoredAsTyped(c.typed), c.taken) << c.typed;
}

TEST(TypedNumberTest, TheLargestStoredNumberIsTheLargestMbfSingle) {
  std::uint8_t bytes[4];
  PutMbf(bytes, FLT_MAX);
  EXPECT_EQ(GetMbf(bytes), kLargestStoredNumber);
  EXPECT_EQ(FileNumber(kLargestStoredNumber), "1.701412E+38");
}

}  // namespace
}  // namespace felk
