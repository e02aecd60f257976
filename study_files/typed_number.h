// The range check of numbers typed at the keyboard: a value is taken only when the study files
// store it as it is shown.
#pragma once

#include <string>

namespace felk {

// The largest magnitude of a Microsoft Binary Format single, (1 - 2^-24) x 2^127: 1.701412E+38.
constexpr float kLargestStoredNumber = 0x1.fffffep126f;

// True for a typed number of 0 or a magnitude from the smallest normal single (FLT_MIN,
// 1.175494E-38) to kLargestStoredNumber. Outside that range the reading would be saturated
// (1e39 becomes 3.402823E+38 on the screen and 1.701412E+38 in the file) or lose its digits
// (1e-45 becomes 0), so the program asks again. Text that is not a number is left to the
// caller's own check and counts as in range.
bool StoredAsTyped(const std::string& text);

}  // namespace felk
