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
  char delimiter = ',';
  // Numbers may carry a decimal comma: the fields are separated by ';' or tabs.
  bool decimal_comma = false;
  std::vector<std::string> header;
  std::vector<CsvRow> rows;

  // Index of the first of `names` found in the header (letter case ignored).
  std::optional<std::size_t> Column(std::initializer_list<const char*> names) const;
};

// Fields are separated by commas, semicolons or tabs, whichever the header line holds most of
// (tabs and semicolons first, as their files write numbers with decimal commas); a field in
// double quotes may hold separators and doubled quotes. A UTF-8 byte-order mark is skipped,
// blank lines too; blanks around a field are removed. A NUL byte is refused.
Status ParseCsv(const std::string& text, CsvTable& table);
Status ReadCsvFile(const std::string& path, CsvTable& table);

}  // namespace felk::tool
