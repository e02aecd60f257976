/*
 * Gives a key's text and number; an extended key's text keeps its leading NUL as a real character.
 */
#include "platform/keys.h"

namespace felk {

std::string Key::Text() const {
  if (extended) return std::string{'\0', static_cast<char>(code)};
  return std::string(1, static_cast<char>(code));
}

int Key::NumericValue() const {
  if (!extended && code >= '0' && code <= '9') return code - '0';
  return 0;
}

}  // namespace felk
