// Code page 437 as Unicode: the screen model holds code-page-437 bytes; the terminal, the
// screen log and the printer show them as Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace felk {

// The Unicode code point shown for code-page-437 byte `code` (0 shows as a blank).
char32_t Cp437ToUnicode(std::uint8_t code);
std::string Cp437ToUtf8(std::string_view cp437);
// The reverse mapping, for texts written in UTF-8 (tests, resource sources); characters
// without a code-page-437 form become "?".
std::string Utf8ToCp437(std::string_view utf8);
void AppendUtf8(char32_t cp, std::string& out);

}  // namespace felk
