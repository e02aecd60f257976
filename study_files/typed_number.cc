#include "study_files/typed_number.h"

#include <cctype>
#include <cfloat>
#include <cmath>

#include "study_files/number_text.h"

namespace felk {
namespace {

// Whether the digits before the exponent hold anything but zeros: a number that reads as 0
// although it was not typed as 0 has underflowed.
bool MantissaNonzero(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') continue;
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    if (c != '0') return true;
  }
  return false;
}

}  // namespace

bool StoredAsTyped(const std::string& text) {
  const float value = std::fabs(ParseNumber(text));
  if (value == 0) return !MantissaNonzero(text);
  return value >= FLT_MIN && value <= kLargestStoredNumber;
}

}  // namespace felk
