/*
 * Reads option text through ReadCell, so a single value and each item of a list pass the same test
 * of kind and sign.
 */
#include "felktool/option_values.h"

#include <sstream>

#include "felktool/cell_value.h"

namespace felk::tool {

std::optional<double> PositiveNumber(const std::string& text, bool zero_allowed) {
  const CellValue v = ReadCell(text, false, false);
  if (v.kind != CellKind::Number || v.number < 0 || (!zero_allowed && v.number == 0)) return std::nullopt;
  return v.number;
}

bool NumberList(const std::string& text, std::vector<double>& numbers, bool increasing) {
  numbers.clear();
  // std::getline gives no empty item after a final comma, so without this test "1,2," would pass
  // as two numbers.
  if (text.empty() || text.back() == ',') return false;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    const std::optional<double> v = PositiveNumber(item, true);
    if (!v || (increasing && !numbers.empty() && *v <= numbers.back())) return false;
    numbers.push_back(*v);
  }
  return !numbers.empty();
}

}  // namespace felk::tool
