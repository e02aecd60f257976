#include "felktool/csv_table.h"
#include "felktool/trim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace felk::tool {
namespace {

bool SameName(const std::string& a, const char* b) {
  std::string lower_a = a, lower_b = b;
  for (char& c : lower_a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : lower_b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower_a == lower_b;
}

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
  if (tabs > 0 && tabs >= commas) return '\t';
  if (semicolons > 0 && semicolons >= commas) return ';';
  return ',';
}

enum class RowRead { kRow, kEnd, kUnterminated };

// The next row that holds anything, from `pos`; `line` counts the lines passed.
RowRead NextRow(const std::string& text, char delimiter, std::size_t& pos, int& line, CsvRow& row) {
  while (pos < text.size()) {
    row.line = line;
    row.fields.clear();
    std::string field;
    bool quoted = false, any = false;
    for (; pos < text.size(); ++pos) {
      const char c = text[pos];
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
        row.fields.push_back(Trim(field));
        field.clear();
        any = true;
      } else if (c == '\n') {
        ++pos;
        ++line;
        break;
      } else {
        field += c;
        if (c != ' ' && c != '\r' && c != '\t') any = true;
      }
    }
    if (quoted) return RowRead::kUnterminated;
    if (!any) continue;
    row.fields.push_back(Trim(field));
    return RowRead::kRow;
  }
  return RowRead::kEnd;
}

Status LineError(int line, const std::string& reason) {
  return Status::Error("line " + std::to_string(line) + ": " + reason);
}

// UTF-16 text: by its byte-order mark, or by the zero byte beside each ASCII character.
const char* Utf16Kind(const std::string& text) {
  if (text.rfind("\xFF\xFE", 0) == 0) return "UTF-16 (little-endian)";
  if (text.rfind("\xFE\xFF", 0) == 0) return "UTF-16 (big-endian)";
  if (text.size() >= 4 && text[0] != '\0' && text[1] == '\0' && text[2] != '\0' && text[3] == '\0')
    return "UTF-16 (little-endian)";
  if (text.size() >= 4 && text[0] == '\0' && text[1] != '\0' && text[2] == '\0' && text[3] != '\0')
    return "UTF-16 (big-endian)";
  return nullptr;
}

}  // namespace

std::optional<std::size_t> CsvTable::Column(std::initializer_list<const char*> names) const {
  for (const char* name : names) {
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (SameName(header[i], name)) return i;
    }
  }
  return std::nullopt;
}

CsvRows::Iterator CsvRows::begin() const {
  Iterator it;
  if (!text_) return it;
  it.rows_ = this;
  it.pos_ = start_;
  it.line_ = start_line_;
  it.at_end_ = false;
  return ++it;
}

CsvRows::Iterator& CsvRows::Iterator::operator++() {
  // ParseCsv has read every row once, so none is unterminated here.
  at_end_ = NextRow(*rows_->text_, rows_->delimiter_, pos_, line_, row_) != RowRead::kRow;
  return *this;
}

std::string QuotedField(const std::string& text) {
  constexpr std::size_t kShown = 40;
  if (text.size() <= kShown) return "\"" + text + "\"";
  return "\"" + text.substr(0, kShown) + "...\" (" + std::to_string(text.size()) + " characters)";
}

Status ParseCsv(std::string text, CsvTable& table) {
  table = CsvTable{};
  if (const char* kind = Utf16Kind(text)) {
    return Status::Error(std::string("the file is encoded in ") + kind +
                         "; save it as UTF-8 (\"CSV UTF-8\") and import it again");
  }
  std::size_t pos = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
    const long nul_line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(nul), '\n');
    return LineError(static_cast<int>(nul_line), "a NUL byte in the file");
  }
  const char delimiter = DetectDelimiter(text, pos);
  table.delimiter = delimiter;
  table.decimal_comma = delimiter != ',';
  int line = 1;
  CsvRow row;
  RowRead read = NextRow(text, delimiter, pos, line, row);
  if (read == RowRead::kUnterminated) return LineError(row.line, "unterminated quote");
  if (read == RowRead::kEnd) return LineError(1, "the file has no header row");
  table.header = std::move(row.fields);
  const std::size_t start = pos;
  const int start_line = line;
  // Every row is read once here, for the faults of the file as a whole.
  while ((read = NextRow(text, delimiter, pos, line, row)) == RowRead::kRow) {
    if (delimiter != ',' || row.fields.size() <= table.header.size()) continue;
    const bool more = std::any_of(row.fields.begin() + static_cast<long>(table.header.size()),
                                  row.fields.end(), [](const std::string& f) { return !f.empty(); });
    if (more) {
      return LineError(row.line, std::to_string(row.fields.size()) + " fields where the header has " +
                                     std::to_string(table.header.size()) +
                                     ": numbers with decimal commas (0,25) in a comma-separated "
                                     "file? Separate the fields by semicolons or tabs, or write "
                                     "decimal points");
    }
  }
  if (read == RowRead::kUnterminated) return LineError(row.line, "unterminated quote");
  table.rows.text_ = std::make_shared<const std::string>(std::move(text));
  table.rows.start_ = start;
  table.rows.start_line_ = start_line;
  table.rows.delimiter_ = delimiter;
  return Status::Ok();
}

Status ReadCsvFile(const std::string& path, CsvTable& table, std::uint64_t max_mib,
                   bool& refused) {
  refused = false;
  // The path is the user's own argument: opening it is the job. It is opened without waiting,
  // so that a FIFO is refused rather than waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Status::Error("cannot read " + path + ": " + std::strerror(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    ::close(fd);
    refused = true;
    return Status::Error("cannot read " + path + ": " +
                         (folder ? "it is a folder" : "it is not a plain file (a device or a FIFO)") +
                         "; give a CSV file");
  }
  const std::uint64_t limit = max_mib << 20;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > limit) {
    ::close(fd);
    refused = true;
    return Status::Error("cannot read " + path + ": it holds " + std::to_string(size >> 20) +
                         " MiB, more than the limit of " + std::to_string(max_mib) +
                         " MiB (--max-input-mib N takes larger files)");
  }
  std::string text;
  text.resize(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Status s = Status::Error("cannot read " + path + ": " + std::strerror(errno));
      ::close(fd);
      return s;
    }
    if (n == 0) break;  // shorter than it was a moment ago
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(done);
  return ParseCsv(std::move(text), table);
}

}  // namespace felk::tool
