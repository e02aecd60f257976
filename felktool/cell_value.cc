/*
 * Classifies the text of a table cell and converts it to a number or a number of hours. Both
 * readers first sort out missing cells, then measure the decimal notation by hand, and only a text
 * that passes reaches strtod, which by itself would also accept hexadecimal and "nan". Every
 * converted value goes through the same range check.
 */
#include "felktool/cell_value.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace felk::tool {
namespace {

std::string Upper(std::string s) {
  // toupper is undefined for negative char values, hence the cast to unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The length of a decimal number at the start of `s` ([+-]digits[.digits][e[+-]digits]), 0 if
// there is none; `separator` is the decimal point the file uses.
std::size_t DecimalLength(const std::string& s, std::size_t from, char separator) {
  std::size_t i = from, digits = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == separator) {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const std::size_t exponent_start = j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
    // An exponent counts only if it has digits. For "1e" the length stays 1, so the caller sees a
    // leftover character and refuses the text.
    if (j > exponent_start) i = j;
  }
  return i - from;
}

double ToDouble(std::string digits, char separator) {
  if (separator != '.') {
    for (char& c : digits) c = c == separator ? '.' : c;
  }
  return std::strtod(digits.c_str(), nullptr);
}

CellValue Checked(double v) {
  // Zero passes, but a nonzero value below the smallest normal float, such as 1e-40, is refused
  // like one that is too large. strtod returns infinity on overflow, which isfinite catches.
  if (!std::isfinite(v) || std::fabs(v) > kMaxCellMagnitude ||
      (v != 0 && std::fabs(v) < std::numeric_limits<float>::min())) {
    return {CellKind::OutOfRange, v, std::nullopt};
  }
  return {CellKind::Number, v, std::nullopt};
}

// A whole text as one number; a decimal comma is taken where the file allows it.
CellValue Number(const std::string& text, bool decimal_comma) {
  const std::string upper = Upper(text);
  const std::string unsigned_upper =
      !upper.empty() && (upper[0] == '+' || upper[0] == '-') ? upper.substr(1) : upper;
  // Infinity is reported as out of range, while "nan" falls through and ends as no number.
  if (unsigned_upper == "INF" || unsigned_upper == "INFINITY") return {CellKind::OutOfRange, 0, std::nullopt};
  // The point is tried first, so "1.5" is still read where a decimal comma is allowed.
  for (char separator : {'.', ','}) {
    if (separator == ',' && !decimal_comma) continue;
    if (!text.empty() && DecimalLength(text, 0, separator) == text.size()) {
      return Checked(ToDouble(text, separator));
    }
  }
  return {CellKind::NotANumber, 0, std::nullopt};
}

}  // namespace

CellValue ReadCell(const std::string& text, bool decimal_comma, bool allow_below_limit) {
  const std::string upper = Upper(text);
  // This test must come before the number check, which would call "." and "-" malformed.
  if (upper.empty() || upper == "NA" || upper == "N/A" || upper == "." || upper == "-") return {};
  if (allow_below_limit) {
    if (upper == "BLQ" || upper == "BQL" || upper == "<LLOQ" || upper == "<LOQ" || upper == "BLOQ") {
      return {CellKind::BelowLimit, 0, std::nullopt};
    }
    if (upper[0] == '<') {
      const CellValue limit = Number(text.substr(1), decimal_comma);
      // The named limit must be a positive number; "<0" and "<x" are malformed, not below the
      // limit.
      if (limit.kind != CellKind::Number || limit.number <= 0) return {CellKind::NotANumber, 0, std::nullopt};
      return {CellKind::BelowLimit, 0, limit.number};
    }
  }
  return Number(text, decimal_comma);
}

CellValue ReadDurationHours(const std::string& text, bool decimal_comma) {
  const std::string upper = Upper(text);
  if (upper.empty() || upper == "NA" || upper == "N/A" || upper == "." || upper == "-") return {};
  std::size_t i = 0;
  const bool negative = !upper.empty() && upper[0] == '-';
  if (negative) ++i;
  // Without a leading P the whole text, sign included, is read as plain hours.
  if (i >= upper.size() || upper[i] != 'P') return Number(text, decimal_comma);
  ++i;
  double total = 0;
  bool in_time = false, any = false;
  while (i < upper.size()) {
    // A second T is not skipped here; it has no digits and is refused further down.
    if (upper[i] == 'T' && !in_time) {
      in_time = true;
      ++i;
      continue;
    }
    // The parts are unsigned: a sign inside the duration is no number.
    if (upper[i] == '+' || upper[i] == '-') return {CellKind::NotANumber, 0, std::nullopt};
    if (upper.compare(i, 3, "INF") == 0) return {CellKind::OutOfRange, 0, std::nullopt};
    // The longer reading wins: in "0,5H" the point form matches only "0", the comma form all of
    // "0,5".
    std::size_t length = DecimalLength(upper, i, '.');
    char separator = '.';
    if (decimal_comma) {
      const std::size_t with_comma = DecimalLength(upper, i, ',');
      if (with_comma > length) length = with_comma, separator = ',';
    }
    // A number must be followed by a unit letter, so "PT1H2" fails at the 2.
    if (length == 0 || i + length >= upper.size()) return {CellKind::NotANumber, 0, std::nullopt};
    const CellValue part = Checked(ToDouble(upper.substr(i, length), separator));
    if (part.kind != CellKind::Number) return part;
    const char unit = upper[i + length];
    // D counts only before T, and H, M and S only after it, so "P1M" is refused. "P1DT2H" adds 24
    // + 2 = 26.
    if (unit == 'D' && !in_time) total += 24 * part.number;
    else if (unit == 'H' && in_time) total += part.number;
    else if (unit == 'M' && in_time) total += part.number / 60;
    else if (unit == 'S' && in_time) total += part.number / 3600;
    else return {CellKind::NotANumber, 0, std::nullopt};
    any = true;
    i += length + 1;
  }
  if (!any) return {CellKind::NotANumber, 0, std::nullopt};
  // The sign covers the whole sum, and the sum is checked again because parts within range can add
  // up to one outside it.
  return Checked(negative ? -total : total);
}

}  // namespace felk::tool
