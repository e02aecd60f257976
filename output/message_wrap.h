// Long messages of the message box broken into rows at a clause or a word, not inside one.
#pragma once

#include <string>
#include <vector>

namespace felk {

// Rows of at most `width` characters: each row ends after the last ": " that fits, else at the
// last blank that fits; a word longer than a row is cut.
std::vector<std::string> WrapMessage(const std::string& message, std::size_t width);

}  // namespace felk
