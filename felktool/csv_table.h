// A CSV file as rows of fields, each row with the line number it came from, and its header
// looked up by column name without regard to letter case.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"

namespace felk::tool {

struct CsvRow {
  int line = 0;
  std::vector<std::string> fields;
};

struct CsvTable {
  std::vector<std::string> header;
  std::vector<CsvRow> rows;

  // Index of the first of `names` found in the header (letter case ignored).
  std::optional<std::size_t> Column(std::initializer_list<const char*> names) const;
};

// Fields are separated by commas; a field in double quotes may hold commas and doubled quotes.
// Blank lines are skipped; blanks around a field are removed.
Status ParseCsv(const std::string& text, CsvTable& table);
Status ReadCsvFile(const std::string& path, CsvTable& table);

}  // namespace felk::tool
