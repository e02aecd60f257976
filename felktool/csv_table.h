// A CSV file as rows of fields, each row with the line number it came from, and its header
// looked up by column name without regard to letter case.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"

namespace felk::tool {

struct CsvRow {
  int line = 0;
  std::vector<std::string> fields;
};

struct CsvTable;
Status ParseCsv(std::string text, CsvTable& table);
// Where the text comes from: a string, or a file read a piece at a time.
class CsvSource;
Status ParseSource(const std::shared_ptr<CsvSource>& source, CsvTable& table);

// The data rows after the header, read and split into fields one row at a time as they are
// walked through, so that a large file is never held whole, neither as text nor as fields.
class CsvRows {
 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = CsvRow;
    using difference_type = std::ptrdiff_t;
    using pointer = const CsvRow*;
    using reference = const CsvRow&;
    Iterator() = default;
    const CsvRow& operator*() const { return row_; }
    const CsvRow* operator->() const { return &row_; }
    Iterator& operator++();
    bool operator==(const Iterator& other) const { return at_end_ == other.at_end_; }
    bool operator!=(const Iterator& other) const { return !(*this == other); }

   private:
    friend class CsvRows;
    friend Status ParseSource(const std::shared_ptr<CsvSource>& source, CsvTable& table);
    void Refill();
    std::shared_ptr<CsvSource> source_;
    char delimiter_ = ',';
    std::string buffer_;           // the text from file offset `offset_` on
    std::uint64_t offset_ = 0;
    std::size_t pos_ = 0;          // of the next row in `buffer_`
    bool source_done_ = false;     // nothing after `buffer_`
    bool unterminated_ = false;    // the walk ended at a quote that is never closed
    int line_ = 0;
    bool at_end_ = true;
    CsvRow row_;
  };
  Iterator begin() const;
  Iterator end() const { return Iterator(); }
  bool empty() const { return begin() == end(); }

 private:
  friend Status ParseSource(const std::shared_ptr<CsvSource>& source, CsvTable& table);
  std::shared_ptr<CsvSource> source_;
  std::uint64_t start_ = 0;
  int start_line_ = 1;
  char delimiter_ = ',';
};

struct CsvTable {
  char delimiter = ',';
  // Numbers may carry a decimal comma: the fields are separated by ';' or tabs.
  bool decimal_comma = false;
  std::vector<std::string> header;
  CsvRows rows;

  // Index of the first of `names` found in the header (letter case ignored).
  std::optional<std::size_t> Column(std::initializer_list<const char*> names) const;
};

// Fields are separated by commas, semicolons or tabs, whichever the header line holds most of
// (tabs and semicolons first, as their files write numbers with decimal commas); a field in
// double quotes may hold separators and doubled quotes. A UTF-8 byte-order mark is skipped,
// blank lines too; blanks around a field are removed. A NUL byte is refused, UTF-16 text by
// its name, and a comma-separated row with more fields than the header as decimal commas.
Status ParseCsv(std::string text, CsvTable& table);

// The largest input file read unless the user allows more.
constexpr std::uint64_t kDefaultMaxInputMib = 64;

// Reads a plain file of at most `max_mib` MiB. `refused` is set when the path is no plain file
// (a folder, a device, a FIFO) or the file is larger: a request the tool does not take.
Status ReadCsvFile(const std::string& path, CsvTable& table, std::uint64_t max_mib,
                   bool& refused);

// A field's text as messages quote it: in double quotes, cut after 40 characters.
std::string QuotedField(const std::string& text);

}  // namespace felk::tool
