/*
 * Turns numbers and strings into the text of CSV cells, JSON tokens and messages, and joins cells
 * into CSV rows. The overloads for optional values fall back on the plain ones, so a missing and a
 * non-finite value come out alike: empty in a cell, null in JSON. WriteCsvRow consults
 * TakenForAFormula when its cells are guarded.
 */
#include "felktool/export_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace felk::tool {

std::string Number(double v) {
  if (!std::isfinite(v)) return "";
  char buf[32];
  // 1234567.8 becomes 1234568 and 12345678 becomes 1.234568e+07; seven digits with sign, point and
  // exponent fit well within 32 bytes.
  std::snprintf(buf, sizeof buf, "%.7g", v);
  return buf;
}

std::string Number(const std::optional<double>& v) { return v ? Number(*v) : ""; }

std::string MessageNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string JsonNumber(double v) { return std::isfinite(v) ? Number(v) : "null"; }

std::string JsonNumber(const std::optional<double>& v) { return v ? JsonNumber(*v) : "null"; }

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (static_cast<unsigned char>(ch) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", ch);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

bool TakenForAFormula(const std::string& text) {
  if (text.empty()) return false;
  const char first = text[0];
  if (first == '=' || first == '@') return true;
  if (first != '+' && first != '-') return false;
  char* end = nullptr;
  // The whole text has to parse: "-1+2" stops at the second sign, so it still counts as a formula.
  std::strtod(text.c_str(), &end);
  return end == text.c_str() || *end != '\0';  // "-1.5" and "+2e3" are numbers
}

void WriteCsvRow(const std::vector<std::string>& fields, std::ostream& out, CsvCells cells) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string& text = fields[i];
    if (i) out << ',';
    const bool guarded = cells == CsvCells::kGuarded && TakenForAFormula(text);
    if (!guarded && text.find_first_of(",\"\r\n") == std::string::npos) {
      out << text;
      continue;
    }
    out << '"';
    if (guarded) out << '\'';
    for (char ch : text) out << (ch == '"' ? "\"\"" : std::string(1, ch));
    out << '"';
  }
  out << "\n";
}

}  // namespace felk::tool
