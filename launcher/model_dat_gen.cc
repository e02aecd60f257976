// Builds MODEL.DAT from its readable source (model_pages.txt) at build time:
//   model_dat_gen <source> <output>
// Fails, naming the line, when the source does not hold twelve pages A-L of 1 to 18 lines
// of at most 80 characters.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "launcher/model_dat.h"
#include "platform/cp437.h"

namespace {

int Fail(const std::string& source, int line_no, const std::string& why) {
  std::cerr << source << ":" << line_no << ": " << why << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: model_dat_gen <model_pages.txt> <MODEL.DAT>\n";
    return 2;
  }
  std::string source = argv[1];
  std::ifstream in(source);
  if (!in) return Fail(source, 0, "cannot read");
  std::vector<std::vector<std::string>> pages;
  std::string line;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    // Accepts a source with CR LF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Comment lines are dropped inside pages too, so no page text can begin with #.
    if (line.rfind("#", 0) == 0) continue;
    if (line.rfind("@@ ", 0) == 0) {
      // The next letter follows from the pages read so far: after two pages only "@@ C" is
      // accepted.
      char expected = static_cast<char>('A' + pages.size());
      if (line.size() != 4 || line[3] != expected)
        return Fail(source, line_no, std::string("expected page ") + expected);
      pages.emplace_back();
      continue;
    }
    if (pages.empty()) {
      // Blank lines are skipped only before the first page; later ones belong to the page's text.
      if (line.empty()) continue;
      return Fail(source, line_no, "text before the first page");
    }
    // Converted before it is measured, because a box character takes three bytes in UTF-8 but one
    // in the record.
    std::string text = felk::Utf8ToCp437(line);
    if (text.size() > static_cast<std::size_t>(felk::kModelLineWidth))
      return Fail(source, line_no, "line longer than 80 characters");
    pages.back().push_back(text);
  }
  if (pages.size() != static_cast<std::size_t>(felk::kModelPageCount))
    return Fail(source, line_no, "expected twelve pages");
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  for (auto& page : pages) {
    // Trailing blank lines are dropped before the size check, so 18 lines followed by two blank
    // ones still fit.
    while (!page.empty() && page.back().find_first_not_of(' ') == std::string::npos)
      page.pop_back();
    if (page.empty() || page.size() > static_cast<std::size_t>(felk::kModelPageLines))
      return Fail(source, line_no, "a page needs 1 to 18 lines");
    auto record = felk::EncodeModelPage(page);
    out.write(reinterpret_cast<const char*>(record.data()),
              static_cast<std::streamsize>(record.size()));
  }
  out.close();
  // Checked after close, which writes out the buffered bytes and so can still fail, for instance
  // on a full disk.
  if (!out) return Fail(argv[2], 0, "cannot write");
  return 0;
}
