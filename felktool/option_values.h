// Numbers typed as option values, read as strictly as the cells of an imported file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace felk::tool {

// Any number, of either sign.
std::optional<double> OptionNumber(const std::string& text);

// A number above 0 (or of 0 or more when `zero_allowed`).
std::optional<double> PositiveNumber(const std::string& text, bool zero_allowed);

// "0,0.5,1": numbers of 0 or more, each above the one before when `increasing`.
bool NumberList(const std::string& text, std::vector<double>& numbers, bool increasing);

}  // namespace felk::tool
