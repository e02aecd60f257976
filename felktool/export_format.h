// Numbers and texts as the exports write them: CSV fields quoted where they must be, JSON
// strings escaped, numbers with 7 significant digits, a missing number as an empty field or
// null.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace felk::tool {

std::string Number(double v);
std::string Number(const std::optional<double>& v);  // "" when missing
std::string MessageNumber(double v);                 // "%g": six digits, for messages
std::string JsonNumber(double v);                    // null when not finite
std::string JsonNumber(const std::optional<double>& v);
std::string JsonString(const std::string& s);
// A spreadsheet takes a cell that begins with =, +, - or @ for a formula, which can run
// commands (a subject named "=cmd|' /C calc'!A0"). Guarded, such a cell (unless it is a
// number) is quoted with a leading apostrophe, which shows it as text; raw, it is written as
// it is.
enum class CsvCells { kGuarded, kRaw };
bool TakenForAFormula(const std::string& text);
void WriteCsvRow(const std::vector<std::string>& fields, std::ostream& out,
                 CsvCells cells = CsvCells::kGuarded);

}  // namespace felk::tool
