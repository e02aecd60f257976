// Blanks (and tabs and carriage returns) taken off both ends of a text.
#pragma once

#include <string>

namespace felk::tool {

inline std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

}  // namespace felk::tool
