// Typed lines where the data-entry screens ask for a number or a name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace felk {

// Blanks `blank` columns from (row, col), prints `prompt` there and reads a typed line of at
// most `max_length` characters.
std::string AskLine(Platform& p, int row, int col, std::string_view prompt, int blank,
                    std::size_t max_length);
// The line's number, or nothing when the line is not a number or one the study files cannot
// store as typed (StoredAsTyped).
std::optional<float> LineNumber(const std::string& line);
// The same for a whole number.
std::optional<int> LineWholeNumber(const std::string& line);

}  // namespace felk
