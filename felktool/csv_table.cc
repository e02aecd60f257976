/*
 * Turns the text of a CSV file into a header and rows of trimmed fields. `ReadCsvFile` loads the
 * whole file and hands it to `ParseCsv`, which settles the separator first and then splits
 * everything in a single pass; the first row that is not blank becomes the header. Columns are
 * then found by name through `CsvTable::Column`. The table's old contents are dropped at the
 * start, even when parsing ends in an error.
 */
#include "felktool/csv_table.h"
#include "felktool/trim.h"

#include <algorithm>
#include <cctype>

#include <fstream>
#include <iterator>

namespace felk::tool {
namespace {

bool SameName(const std::string& a, const char* b) {
  std::string lower_a = a, lower_b = b;
  for (char& c : lower_a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : lower_b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower_a == lower_b;
}

}  // namespace

// The order of `names` is the preference, not the order in the file: names "a", "b" with a header
// of b,a give 1.
std::optional<std::size_t> CsvTable::Column(std::initializer_list<const char*> names) const {
  for (const char* name : names) {
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (SameName(header[i], name)) return i;
    }
  }
  return std::nullopt;
}

namespace {

// The separator of the first line that holds anything, counted outside quotes.
char DetectDelimiter(const std::string& text, std::size_t from) {
  std::size_t commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' && commas + semicolons + tabs > 0) break;
    commas += c == ',';
    semicolons += c == ';';
    tabs += c == '\t';
  }
  // Ties with commas go to the tab or semicolon: one comma and one semicolon give ';'. With none
  // of the three the result is ','.
  if (tabs > 0 && tabs >= commas) return '\t';
  if (semicolons > 0 && semicolons >= commas) return ';';
  return ',';
}

}  // namespace

Status ParseCsv(const std::string& text, CsvTable& table) {
  table = CsvTable{};
  int line = 1;
  std::size_t pos = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
    const long nul_line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(nul), '\n');
    return Status::Error("line " + std::to_string(nul_line) + ": a NUL byte in the file");
  }
  const char delimiter = DetectDelimiter(text, pos);
  table.delimiter = delimiter;
  table.decimal_comma = delimiter != ',';
  while (pos < text.size()) {
    // Quoted line breaks advance `line` inside a row, so its start is kept for the stored row and
    // for the quote error.
    const int row_line = line;
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false, any = false;
    for (; pos < text.size(); ++pos) {
      char c = text[pos];
      if (quoted) {
        if (c == '"' && pos + 1 < text.size() && text[pos + 1] == '"') {
          field += '"';
          ++pos;
        } else if (c == '"') {
          quoted = false;
        } else {
          if (c == '\n') ++line;
          field += c;
        }
        continue;
      }
      if (c == '"') {
        quoted = true;
        any = true;
      } else if (c == delimiter) {
        fields.push_back(Trim(field));
        field.clear();
        any = true;
      } else if (c == '\n') {
        // The break skips the loop's own increment; without this step the next row would stop at
        // the same newline forever.
        ++pos;
        ++line;
        break;
      } else {
        field += c;
        // A carriage return is not content, so blank lines of a CRLF file are still dropped.
        if (c != ' ' && c != '\r' && c != '\t') any = true;
      }
    }
    if (quoted) return Status::Error("line " + std::to_string(row_line) + ": unterminated quote");
    if (!any) continue;
    fields.push_back(Trim(field));
    if (table.header.empty()) {
      table.header = fields;
    } else {
      table.rows.push_back({row_line, fields});
    }
  }
  if (table.header.empty()) return Status::Error("line 1: the file has no header row");
  return Status::Ok();
}

Status ReadCsvFile(const std::string& path, CsvTable& table) {
  // The path is the user's own argument: opening it is the job.
  std::ifstream in(path, std::ios::binary);
  if (!in) return Status::Error("cannot read " + path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseCsv(text, table);
}

}  // namespace felk::tool
