// One key as the programs see it: an ordinary character (code 0-255) or an extended key with
// its scan code (up 72, down 80, left 75, right 77).
#pragma once

#include <string>

namespace felk {

constexpr int kScanUp = 72;
constexpr int kScanDown = 80;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kKeyEnter = 13;
constexpr int kKeyBackspace = 8;
constexpr int kKeyEscape = 27;

struct Key {
  bool extended = false;
  int code = 0;  // character code, or the scan code when `extended`

  static Key Char(int c) { return {false, c & 0xff}; }
  static Key Extended(int scan) { return {true, scan}; }

  bool Is(char c) const { return !extended && code == static_cast<unsigned char>(c); }
  bool IsScan(int scan) const { return extended && code == scan; }
  bool IsEnter() const { return !extended && code == kKeyEnter; }
  // The key's text as a one-key read gives it: one character, or NUL followed by the scan code.
  std::string Text() const;
  // The key's text read as a number: a digit key gives its digit, every other key 0.
  int NumericValue() const;
  // Code of the key's first character (0 for an extended key).
  int FirstCharCode() const { return extended ? 0 : code; }
};

}  // namespace felk
