/*
 * Splits CSV text, from a string or an open file, into trimmed fields, and checks the whole input
 * before a table is accepted. ReadCsvFile and ParseCsv wrap their input in a CsvSource and pass it
 * to ParseSource, which rejects UTF-16 and NUL bytes, picks the separator, reads the header and
 * walks the rows once. The table and its iterators share the source, so a later walk reads it
 * again from the stored start. An iterator keeps a window of the text and calls Refill when
 * NextRow finds a row cut off at the window's end.
 */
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

// The casts to unsigned char matter: std::tolower is undefined for the negative values a plain
// char may hold.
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
    // A doubled quote flips the state twice and so leaves it unchanged.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' && commas + semicolons + tabs > 0) break;
    commas += c == ',';
    semicolons += c == ';';
    tabs += c == '\t';
  }
  // Ties go against the comma: "TIME;CONC,mg" counts one of each and gives ';'. With no separator
  // at all the answer is a comma.
  if (tabs > 0 && tabs >= commas) return '\t';
  if (semicolons > 0 && semicolons >= commas) return ';';
  return ',';
}

enum class RowRead { kRow, kEnd, kUnterminated, kNeedMore };

// The next row that holds anything, from `pos`; `line` counts the lines passed. Without
// `at_end` (more text follows `text`), a row cut by the end of `text` asks for more.
RowRead NextRow(const std::string& text, char delimiter, bool at_end, std::size_t& pos, int& line,
                CsvRow& row) {
  // `pos` and `line` move even when the answer is kNeedMore, so the caller passes copies and
  // retries from the old values.
  while (pos < text.size()) {
    row.line = line;
    row.fields.clear();
    std::string field;
    bool quoted = false, any = false, ended = false;
    for (; pos < text.size(); ++pos) {
      const char c = text[pos];
      if (quoted) {
        if (c == '"' && pos + 1 < text.size() && text[pos + 1] == '"') {
          field += '"';
          ++pos;
        } else if (c == '"' && pos + 1 == text.size() && !at_end) {
          return RowRead::kNeedMore;  // a doubled quote may go on in the next piece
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
        ended = true;
        break;
      } else {
        field += c;
        // Blanks and the CR of a CRLF ending do not make a row, but separators and quotes do: a
        // line holding just "," gives two empty fields.
        if (c != ' ' && c != '\r' && c != '\t') any = true;
      }
    }
    if (!ended && !at_end) return RowRead::kNeedMore;
    // A newline inside quotes does not end the row, so a quote still open here means the input ran
    // out.
    if (quoted) return RowRead::kUnterminated;
    if (!any) continue;
    // The last field has no separator after it; "a,b," therefore gives three fields, the last one
    // empty.
    row.fields.push_back(Trim(field));
    return RowRead::kRow;
  }
  return at_end ? RowRead::kEnd : RowRead::kNeedMore;
}

Status LineError(int line, const std::string& reason) {
  return Status::Error("line " + std::to_string(line) + ": " + reason);
}

// UTF-16 text: by its byte-order mark, or by the zero byte beside each ASCII character.
const char* Utf16Kind(const std::string& text) {
  if (text.rfind("\xFF\xFE", 0) == 0) return "UTF-16 (little-endian)";
  if (text.rfind("\xFE\xFF", 0) == 0) return "UTF-16 (big-endian)";
  // Without a mark, two leading ASCII characters are enough to tell: "ID" is stored as I, 0, D, 0
  // in little-endian order.
  if (text.size() >= 4 && text[0] != '\0' && text[1] == '\0' && text[2] != '\0' && text[3] == '\0')
    return "UTF-16 (little-endian)";
  if (text.size() >= 4 && text[0] == '\0' && text[1] != '\0' && text[2] == '\0' && text[3] != '\0')
    return "UTF-16 (big-endian)";
  return nullptr;
}

}  // namespace

std::optional<std::size_t> CsvTable::Column(std::initializer_list<const char*> names) const {
  // The order of `names` decides, not that of the header; of duplicate header columns the leftmost
  // is taken.
  for (const char* name : names) {
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (SameName(header[i], name)) return i;
    }
  }
  return std::nullopt;
}

// A string, or a file read a piece at a time.
class CsvSource {
 public:
  explicit CsvSource(std::string text) : text_(std::move(text)) {}
  // Reads no more than `most_bytes` of the file, however it may grow meanwhile.
  CsvSource(int fd, std::string path, std::uint64_t most_bytes)
      : fd_(fd), most_bytes_(most_bytes), path_(std::move(path)) {}
  // The source owns the descriptor, and copying is deleted so that it is closed once, when the
  // last table or iterator sharing the source is gone.
  ~CsvSource() {
    if (fd_ >= 0) ::close(fd_);
  }
  CsvSource(const CsvSource&) = delete;
  CsvSource& operator=(const CsvSource&) = delete;
  // Appends up to `most` bytes from `offset` to `out`; false at the end (or on an error, which
  // Error() then gives).
  bool Read(std::uint64_t offset, std::size_t most, std::string& out) {
    if (fd_ < 0) {
      if (offset >= text_.size()) return false;
      out.append(text_, static_cast<std::size_t>(offset), most);
      return true;
    }
    if (offset >= most_bytes_) return false;
    most = static_cast<std::size_t>(std::min<std::uint64_t>(most, most_bytes_ - offset));
    const std::size_t had = out.size();
    out.resize(had + most);
    for (;;) {
      // pread leaves the descriptor's own position alone, so several iterators can walk one source
      // independently. It may return fewer bytes than asked; callers advance by what was appended.
      const ssize_t n = ::pread(fd_, out.data() + had, most, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && error_.empty()) error_ = "cannot read " + path_ + ": " + std::strerror(errno);
      out.resize(had + static_cast<std::size_t>(n > 0 ? n : 0));
      return n > 0;
    }
  }
  const std::string& Error() const { return error_; }

 private:
  std::string text_;
  int fd_ = -1;
  std::uint64_t most_bytes_ = 0;
  std::string path_, error_;
};

namespace {
constexpr std::size_t kPiece = 1 << 18;
}  // namespace

void CsvRows::Iterator::Refill() {
  // Drops the rows already passed and keeps the unfinished one at the front, so `offset_` plus an
  // index into `buffer_` remains the position in the source. A row longer than a piece grows the
  // buffer by one piece per call.
  buffer_.erase(0, pos_);
  offset_ += pos_;
  pos_ = 0;
  const std::size_t had = buffer_.size();
  if (!source_->Read(offset_ + had, kPiece, buffer_)) source_done_ = true;
  // Gives back the memory of an unusually long row: with 256 KiB held, the capacity must exceed 2
  // MiB before it is cut.
  if (buffer_.capacity() > 4 * (buffer_.size() + kPiece)) buffer_.shrink_to_fit();
}

CsvRows::Iterator CsvRows::begin() const {
  Iterator it;
  // A table without a source yields the end iterator, so it walks as empty.
  if (!source_) return it;
  it.source_ = source_;
  it.delimiter_ = delimiter_;
  it.offset_ = start_;
  it.line_ = start_line_;
  it.at_end_ = false;
  return ++it;
}

CsvRows::Iterator& CsvRows::Iterator::operator++() {
  for (;;) {
    // Work on copies: after a refill the same row is scanned again from its start, and its lines
    // must not be counted twice.
    std::size_t pos = pos_;
    int line = line_;
    const RowRead read = NextRow(buffer_, delimiter_, source_done_, pos, line, row_);
    if (read == RowRead::kNeedMore) {
      Refill();
      continue;
    }
    pos_ = pos;
    line_ = line;
    unterminated_ = read == RowRead::kUnterminated;
    // An unclosed quote also ends the walk, so `unterminated_` is what tells it from a normal end.
    at_end_ = read != RowRead::kRow;
    return *this;
  }
}

std::string QuotedField(const std::string& text) {
  constexpr std::size_t kShown = 40;
  if (text.size() <= kShown) return "\"" + text + "\"";
  return "\"" + text.substr(0, kShown) + "...\" (" + std::to_string(text.size()) + " characters)";
}

Status ParseCsv(std::string text, CsvTable& table) {
  return ParseSource(std::make_shared<CsvSource>(std::move(text)), table);
}

Status ParseSource(const std::shared_ptr<CsvSource>& source, CsvTable& table) {
  table = CsvTable{};
  std::string head;
  source->Read(0, kPiece, head);
  // Must come before the NUL search, which would otherwise report UTF-16 text as a stray NUL byte.
  if (const char* kind = Utf16Kind(head)) {
    return Status::Error(std::string("the file is encoded in ") + kind +
                         "; save it as UTF-8 (\"CSV UTF-8\") and import it again");
  }
  // A NUL byte anywhere, with the line it is on.
  {
    long lines = 0;
    std::string piece;
    for (std::uint64_t at = 0; source->Read(at, kPiece, piece); at += piece.size(), piece.clear()) {
      if (const std::size_t nul = piece.find('\0'); nul != std::string::npos) {
        lines += std::count(piece.begin(), piece.begin() + static_cast<long>(nul), '\n');
        return LineError(static_cast<int>(1 + lines), "a NUL byte in the file");
      }
      lines += std::count(piece.begin(), piece.end(), '\n');
    }
    if (!source->Error().empty()) return Status::Error(source->Error());
  }
  // Left in place, the mark would become part of the first column's name.
  const std::size_t bom = head.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  const char delimiter = DetectDelimiter(head, bom);
  table.delimiter = delimiter;
  table.decimal_comma = delimiter != ',';
  table.rows.source_ = source;
  table.rows.delimiter_ = delimiter;
  table.rows.start_ = bom;
  // The header is the first row; the data rows follow it.
  CsvRows::Iterator it = table.rows.begin();
  if (it.unterminated_) return LineError(it->line, "unterminated quote");
  if (it == table.rows.end()) {
    table.rows = CsvRows{};
    return LineError(1, "the file has no header row");
  }
  table.header = it->fields;
  table.rows.start_ = it.offset_ + it.pos_;
  table.rows.start_line_ = it.line_;
  // Every row is read once here, for the faults of the file as a whole.
  for (++it; it != table.rows.end(); ++it) {
    const CsvRow& row = *it;
    // Surplus fields pass if they are empty. Under the header "ID,CONC", the row "a,5," is
    // accepted, while "a,0,25" is refused for its third field.
    if (delimiter != ',' || row.fields.size() <= table.header.size()) continue;
    const bool more = std::any_of(row.fields.begin() + static_cast<long>(table.header.size()),
                                  row.fields.end(), [](const std::string& f) { return !f.empty(); });
    if (more) {
      // Built before the table is cleared, since the message needs the header's size.
      const Status s = LineError(row.line, std::to_string(row.fields.size()) + " fields where the header has " +
                                 std::to_string(table.header.size()) +
                                 ": numbers with decimal commas (0,25) in a comma-separated "
                                 "file? Separate the fields by semicolons or tabs, or write "
                                 "decimal points");
      table = CsvTable{};
      return s;
    }
  }
  if (it.unterminated_) {
    // The line where the unclosed row starts, not the last line of the file.
    const int line = it->line;
    table = CsvTable{};
    return LineError(line, "unterminated quote");
  }
  // A failed read ends the walk just as the end of the file does; without this check a partly read
  // file would pass as complete.
  if (!source->Error().empty()) {
    table = CsvTable{};
    return Status::Error(source->Error());
  }
  return Status::Ok();
}

Status ReadCsvFile(const std::string& path, CsvTable& table, std::uint64_t max_mib,
                   bool& refused) {
  // Stays false when the open fails: a missing file is an error, not a refused request.
  refused = false;
  // The path is the user's own argument: opening it is the job. It is opened without waiting,
  // so that a FIFO is refused rather than waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Status::Error("cannot read " + path + ": " + std::strerror(errno));
  struct stat st;
  // Checks the open descriptor rather than the path, so the file examined is the one read.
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
  // The source takes over the descriptor here, which is why the refusals above close it
  // themselves. Passing `limit` caps the reading even if the file grows after the size check.
  return ParseSource(std::make_shared<CsvSource>(fd, path, limit), table);
}

}  // namespace felk::tool
