#include "study_files/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace felk {
namespace {

constexpr int kSignificantDigits = 7;  // the package's numbers are single precision
// Room for a number's text: sign, seven digits, point, "E+dd" and a blank, with some to spare.
constexpr int kNumberTextRoom = 24;

// |value| as seven significant decimal digits d1..d7 and the exponent X of d1.d2...d7 x 10^X.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

// Powers of ten from 10^kLowestPower to 10^kHighestPower as doubles (the nearest, or within a
// hair of it): enough to scale every float to seven digits before the point.
constexpr int kLowestPower = -34;
constexpr int kHighestPower = 53;
constexpr auto kPowersOfTen = [] {
  std::array<double, kHighestPower - kLowestPower + 1> powers{};
  long double up = 1;  // exact up to 10^27, then rounded to 64 bits at each step
  for (int k = 0; k <= kHighestPower; ++k, up *= 10) {
    powers[static_cast<std::size_t>(k - kLowestPower)] = static_cast<double>(up);
  }
  long double down = 1;
  for (int k = 1; k <= -kLowestPower; ++k) {
    down *= 10;
    powers[static_cast<std::size_t>(-k - kLowestPower)] = static_cast<double>(1 / down);
  }
  return powers;
}();

// The seven digits of |value| (finite, not 0) rounded to nearest, into digits[0..6], and the
// exponent X of d1.d2...d7 x 10^X. The scaled value carries an error below 1E-08 of a unit
// of the last digit; only a value within 1E-06 of a tie between two last digits is left to
// to_chars, which decides ties from the exact value. Uses to_chars, not printf: the terminal
// backend sets the locale, and a decimal comma must never reach a screen or a file.
void SevenDigits(float value, char* digits, int& exponent) {
  const double x = std::fabs(static_cast<double>(value));
  // floor(log10 x) from the binary exponent b (x in [2^b, 2^(b + 1))): floor(b log10 2) with
  // log10 2 as 78913 / 2^18, at most one below; the scaling below puts it right.
  const int binary = static_cast<int>((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7ff) - 1023;
  int e = (binary * 78913) >> 18;
  const auto scaled = [&] {
    return x * kPowersOfTen[static_cast<std::size_t>(kSignificantDigits - 1 - e - kLowestPower)];
  };
  double q = scaled();
  while (q < 1e6) {
    --e;
    q = scaled();
  }
  while (q >= 1e7) {
    ++e;
    q = scaled();
  }
  const double whole = std::floor(q);
  if (std::fabs(q - whole - 0.5) >= 1e-6) {
    auto n = static_cast<std::uint32_t>(whole) + (q - whole > 0.5 ? 1u : 0u);
    if (n == 10000000u) {  // 9999999.5 and above carry into the next power of ten
      n = 1000000u;
      ++e;
    }
    for (int k = kSignificantDigits - 1; k >= 0; --k, n /= 10) {
      digits[k] = static_cast<char>('0' + n % 10);
    }
    exponent = e;
    return;
  }
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific,
                                    kSignificantDigits - 1);
  // "d.dddddde+XX"
  digits[0] = text[0];
  std::memcpy(digits + 1, text + 2, kSignificantDigits - 1);
  std::from_chars(text + kSignificantDigits + 3, result.ptr, exponent);
  if (text[kSignificantDigits + 2] == '-') exponent = -exponent;
}

Decimal ToDecimal(float value) {
  char digits[kSignificantDigits];
  Decimal d;
  SevenDigits(value, digits, d.exponent);
  d.digits.assign(digits, kSignificantDigits);
  return d;
}

// Adds one to a string of decimal digits; returns true when it grew by a digit (999 -> 1000).
bool IncrementDigits(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return false;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
  return true;
}

std::string ExponentText(int exponent) {
  std::string text = exponent < 0 ? "E-" : "E+";
  const int magnitude = std::abs(exponent);
  if (magnitude < 10) text += '0';
  return text + std::to_string(magnitude);
}

// The digits of the number without sign, written from `out` on (room for 16 characters);
// returns the end. Fixed notation when 1E-03 <= |value| < 1E+07 and the significant digits fit
// in seven places, else the exponent form. Built in place: a run's summary prints thousands.
char* WriteUnsignedNumber(char* out, float value) {
  if (value == 0.0f) {
    *out = '0';
    return out + 1;
  }
  // The seven digits without their trailing zeros, and the exponent.
  char digits[kSignificantDigits];
  int x = 0;
  SevenDigits(value, digits, x);
  int count = kSignificantDigits;
  while (count > 1 && digits[count - 1] == '0') --count;
  const bool fixed =
      x <= kSignificantDigits - 1 && x >= -3 && (x >= 0 || (-x - 1) + count <= kSignificantDigits);
  if (!fixed) {
    *out++ = digits[0];
    if (count > 1) {
      *out++ = '.';
      out = std::copy(digits + 1, digits + count, out);
    }
    *out++ = 'E';
    *out++ = x < 0 ? '-' : '+';
    const int magnitude = std::abs(x);
    if (magnitude < 10) *out++ = '0';
    return std::to_chars(out, out + 4, magnitude).ptr;
  }
  if (x < 0) {
    *out++ = '.';
    out = std::fill_n(out, -x - 1, '0');
    return std::copy(digits, digits + count, out);
  }
  const int integer_digits = x + 1;
  if (count <= integer_digits) {
    out = std::copy(digits, digits + count, out);
    return std::fill_n(out, integer_digits - count, '0');
  }
  out = std::copy(digits, digits + integer_digits, out);
  *out++ = '.';
  return std::copy(digits + integer_digits, digits + count, out);
}

// Sign (or blank) and digits, as NumberText gives them; returns the end.
char* WriteNumberText(char* out, float value) {
  if (!std::isfinite(value)) {
    const char* text = std::isnan(value) ? " NaN" : value < 0 ? "-Inf" : " Inf";
    return std::copy(text, text + 4, out);
  }
  *out++ = std::signbit(value) && value != 0.0f ? '-' : ' ';
  return WriteUnsignedNumber(out, value);
}

// One numeric field of a picture: "##.##" or "#.###^^^^".
struct NumberField {
  std::size_t start = 0, length = 0;
  int before = 0;  // "#" before the point
  bool point = false;
  int after = 0;  // "#" after the point
  bool exponent = false;
};

bool FindNumberField(const std::string& picture, NumberField& field) {
  std::size_t i = 0;
  for (; i < picture.size(); ++i) {
    if (picture[i] == '#') break;
    if (picture[i] == '.' && i + 1 < picture.size() && picture[i + 1] == '#') break;
  }
  if (i == picture.size()) return false;
  field.start = i;
  while (i < picture.size() && picture[i] == '#') ++field.before, ++i;
  if (i < picture.size() && picture[i] == '.') {
    field.point = true;
    ++i;
    while (i < picture.size() && picture[i] == '#') ++field.after, ++i;
  }
  if (picture.compare(i, 4, "^^^^") == 0) {
    field.exponent = true;
    i += 4;
  }
  field.length = i - field.start;
  return true;
}

// round_half_away(|value| x 10^after) as a decimal digit string without leading zeros.
std::string ScaledRounded(float value, int after) {
  if (value == 0.0f) return "0";
  const Decimal d = ToDecimal(value);
  const int integer_digits = d.exponent + 1 + after;  // digits of d left of the rounding point
  if (integer_digits >= kSignificantDigits) {
    return d.digits +
           std::string(static_cast<std::size_t>(integer_digits - kSignificantDigits), '0');
  }
  if (integer_digits < 0) return "0";
  if (integer_digits == 0) return d.digits[0] >= '5' ? "1" : "0";
  std::string kept = d.digits.substr(0, static_cast<std::size_t>(integer_digits));
  if (d.digits[static_cast<std::size_t>(integer_digits)] >= '5') IncrementDigits(kept);
  return kept;
}

std::string FixedField(const NumberField& field, float value) {
  const std::string sign = std::signbit(value) && value != 0.0f ? "-" : "";
  std::string scaled = ScaledRounded(value, field.after);
  const auto after = static_cast<std::size_t>(field.after);
  if (scaled.size() < after + 1) scaled.insert(0, after + 1 - scaled.size(), '0');
  const std::string integer = scaled.substr(0, scaled.size() - after);
  const std::string fraction = field.point ? "." + scaled.substr(scaled.size() - after) : "";
  const auto width = field.length;
  std::string text = sign + integer + fraction;
  // The zero before the point is shown only where the field has room for it.
  if (text.size() > width && integer == "0" && field.point) text = sign + fraction;
  if (text.size() > width) return "%" + sign + integer + fraction;
  return std::string(width - text.size(), ' ') + text;
}

std::string ExponentField(const NumberField& field, float value) {
  // Without an explicit sign character one "#" before the point holds the blank or minus sign.
  const bool sign_slot = field.before >= 1;
  int lead = sign_slot ? field.before - 1 : field.before;
  if (lead + field.after == 0) lead = 1;  // "#^^^^" still shows one digit
  const int total = lead + field.after;
  std::string digits(static_cast<std::size_t>(total), '0');
  int exponent = 0;
  if (value != 0.0f) {
    const Decimal d = ToDecimal(value);
    exponent = d.exponent;
    if (total >= kSignificantDigits) {
      digits = d.digits + std::string(static_cast<std::size_t>(total - kSignificantDigits), '0');
    } else {
      digits = d.digits.substr(0, static_cast<std::size_t>(total));
      if (d.digits[static_cast<std::size_t>(total)] >= '5' && IncrementDigits(digits)) {
        digits.pop_back();
        ++exponent;
      }
    }
    exponent = exponent - lead + 1;
  }
  const auto lead_digits = static_cast<std::size_t>(lead);
  std::string mantissa = digits.substr(0, lead_digits);
  if (field.point) mantissa += "." + digits.substr(lead_digits);
  const bool negative = std::signbit(value) && value != 0.0f;
  std::string sign = negative ? "-" : (sign_slot ? " " : "");
  std::string text = sign + mantissa + ExponentText(exponent);
  if (negative && !sign_slot) text = "%" + text;
  return text;
}

// Roughly log10 of a plain decimal text "[-]ddd.ddde[-]nn" (positive for values of 1 or more),
// without overflow for any length of text; used only to tell huge from tiny.
long DecimalMagnitude(const std::string& number) {
  long magnitude = 0;
  std::size_t i = (number[0] == '-' || number[0] == '+') ? 1 : 0;
  bool seen_nonzero = false;
  bool after_point = false;
  for (; i < number.size() && number[i] != 'e'; ++i) {
    const char c = number[i];
    if (c == '.') {
      after_point = true;
    } else if (!seen_nonzero) {
      if (c != '0') seen_nonzero = true;
      if (after_point && c == '0') --magnitude;
      if (!after_point && c != '0') ++magnitude;
    } else if (!after_point) {
      ++magnitude;
    }
  }
  if (i < number.size()) {
    long exponent = 0;
    const bool negative = i + 1 < number.size() && number[i + 1] == '-';
    for (++i; i < number.size(); ++i) {
      if (std::isdigit(static_cast<unsigned char>(number[i]))) {
        exponent = std::min(exponent * 10 + (number[i] - '0'), 1000000L);
      }
    }
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude;
}

}  // namespace

std::string NumberText(float value) {
  char text[kNumberTextRoom];
  return std::string(text, WriteNumberText(text, value));
}

std::string FreeNumber(float value) {
  char text[kNumberTextRoom];
  char* end = WriteNumberText(text, value);
  *end++ = ' ';
  return std::string(text, end);
}

void AppendFreeNumber(std::string& out, float value) {
  char text[kNumberTextRoom];
  char* end = WriteNumberText(text, value);
  *end++ = ' ';
  out.append(text, end);
}

std::string FileNumber(float value) {
  std::string text = NumberText(value);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

std::string PictureNumber(const std::string& picture, float value) {
  NumberField field;
  if (!FindNumberField(picture, field)) return picture + NumberText(value);
  std::string body;
  if (!std::isfinite(value)) {
    body = "%" + NumberText(value);
  } else {
    body = field.exponent ? ExponentField(field, value) : FixedField(field, value);
  }
  return picture.substr(0, field.start) + body + picture.substr(field.start + field.length);
}

std::string PictureString(int width, const std::string& text) {
  if (width <= 0) return {};
  const auto w = static_cast<std::size_t>(width);
  std::string shown = text.substr(0, w);
  shown.resize(w, ' ');
  return shown;
}

float ParseNumber(const std::string& text, bool* ok) {
  if (ok) *ok = false;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string number;
  if (i < n && (text[i] == '+' || text[i] == '-')) number += text[i++];
  int mantissa_digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
    number += text[i++], ++mantissa_digits;
  if (i < n && text[i] == '.') {
    number += text[i++];
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
      number += text[i++], ++mantissa_digits;
  }
  if (mantissa_digits == 0) return 0.0f;
  // Exponent: E or D, an optional sign and digits; "1E" alone counts as 1.
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < n && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    bool exponent_digits = false;
    while (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) {
      exponent += text[j++];
      exponent_digits = true;
    }
    if (exponent_digits) number += exponent;
    i = j;
  }
  // from_chars, unlike strtod, ignores the locale and takes no leading "+".
  const bool minus = number[0] == '-';
  const std::size_t skip = (number[0] == '-' || number[0] == '+') ? 1 : 0;
  double parsed = 0;
  const auto result = std::from_chars(number.data() + skip, number.data() + number.size(), parsed);
  bool in_range = result.ec == std::errc();
  if (result.ec == std::errc::result_out_of_range) {
    // Too small reads as 0, too large as the largest single.
    parsed = DecimalMagnitude(number) > 0 ? static_cast<double>(FLT_MAX) : 0.0;
  }
  if (parsed > FLT_MAX) {
    parsed = FLT_MAX;
    in_range = false;
  }
  if (minus) parsed = -parsed;
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (ok) *ok = in_range && i == n;
  return static_cast<float>(parsed);
}

}  // namespace felk
