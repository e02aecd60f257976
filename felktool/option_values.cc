/*
 * Reads option text through ReadCell and reports a refusal as nullopt or false; NumberList passes
 * its items to PositiveNumber, which builds on OptionNumber.
 */
#include "felktool/option_values.h"

#include <sstream>

#include "felktool/cell_value.h"

namespace felk::tool {

std::optional<double> OptionNumber(const std::string& text) {
  const CellValue v = ReadCell(text, false, false);
  if (v.kind != CellKind::Number) return std::nullopt;
  return v.number;
}

std::optional<double> PositiveNumber(const std::string& text, bool zero_allowed) {
  const std::optional<double> v = OptionNumber(text);
  if (!v || *v < 0 || (!zero_allowed && *v == 0)) return std::nullopt;
  return v;
}

bool NumberList(const std::string& text, std::vector<double>& numbers, bool increasing) {
  numbers.clear();
  // getline gives no empty item after a final comma, so without this test "0,1," would pass as two
  // numbers.
  if (text.empty() || text.back() == ',') return false;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    const std::optional<double> v = PositiveNumber(item, true);
    // On a refusal, numbers keeps the items read before the bad one.
    if (!v || (increasing && !numbers.empty() && *v <= numbers.back())) return false;
    numbers.push_back(*v);
  }
  return !numbers.empty();
}

}  // namespace felk::tool
