/*
 * Builds a study in memory from two texts and writes it out as a title file and a data file. The
 * title is parsed first, because its design fixes how many records there are and which group and
 * subject numbers are accepted. Each data line then fills one slot, and a last pass looks for
 * slots still empty. Parsing stops at the first error and may leave `study` partly filled.
 */
#include "devtools/example_study.h"

#include <unistd.h>

#include <sstream>

#include "codes/study_codes.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

// Only a "#" in the first column marks a comment here; data lines may have blanks before it.
std::string WithoutComments(const std::string& text) {
  std::istringstream in(text);
  std::string line, kept;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '#') continue;
    kept += line + "\n";
  }
  return kept;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Truncating and comparing refuses fractions: 2.5 becomes 2, which differs. `value` is left alone
// on failure.
bool WholeNumber(const std::string& word, int& value) {
  bool ok = false;
  const float number = ParseNumber(word, &ok);
  if (!ok || number != static_cast<float>(static_cast<int>(number))) return false;
  value = static_cast<int>(number);
  return true;
}

}  // namespace

Status ParseExampleStudy(const std::string& title_text, const std::string& data_text,
                         const std::string& name, ExampleStudy& study) {
  Status status = ParseTitleFile(WithoutComments(title_text), name + ".TIT.txt", study.title);
  if (!status) return status;
  const StudyTitle& title = study.title;
  // Every slot starts with PairCount 0, which serves below as the mark of a record not yet given.
  study.records.assign(static_cast<std::size_t>(title.RecordCount()), CtRecord{});
  std::istringstream in(data_text);
  std::string line;
  // Skipped lines are counted too, so a message gives the line number an editor shows.
  for (int line_no = 1; std::getline(in, line); ++line_no) {
    const auto fail = [&](const std::string& why) {
      return Status::Error(name + ".data.txt line " + std::to_string(line_no) + ": " + why);
    };
    // Text with CR LF line ends leaves the CR on the line after getline.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The test for no words must come first: on a line of blanks find_first_not_of returns npos,
    // which is no valid index.
    if (Words(line).empty() || line[line.find_first_not_of(' ')] == '#') continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos) return fail("no \":\" after group and subject");
    const std::vector<std::string> head = Words(line.substr(0, colon));
    const std::vector<std::string> values = Words(line.substr(colon + 1));
    int group = 0, subject = 0;
    if (head.size() != 2 || !WholeNumber(head[0], group) || !WholeNumber(head[1], subject)) {
      return fail("expected \"group subject:\"");
    }
    if (group < 1 || group > title.GroupCount) return fail("no such group");
    const GroupDesign& design = title.GroupTable[static_cast<std::size_t>(group - 1)];
    if (subject < 0 || subject > design.SubjectCount) return fail("no such subject");
    // Refusing an empty list also ensures that a record once given has a PairCount above 0, as the
    // duplicate and missing checks need.
    if (values.empty() || values.size() % 2 != 0)
      return fail("times and concentrations must pair up");
    if (values.size() / 2 > static_cast<std::size_t>(kMaxPairs)) return fail("more than 30 pairs");
    // Group means take the first GroupCount records. With one subject in group 1 and none in group
    // 2, "2 0" is record 2 and "1 1" is record 3.
    const int record_no = subject == 0 ? group : SubjectDataRecord(title, group, subject);
    CtRecord& record = study.records[static_cast<std::size_t>(record_no - 1)];
    if (record.PairCount != 0) return fail("record given twice");
    record.DataNo = record_no;
    record.RouteCode = title.RouteCode;
    record.GroupSubjectCount = design.SubjectCount;
    record.Dose = design.Dose;
    record.GroupNo = group;
    record.InfusionTime = title.RouteCode == kInfusion ? design.InfusionTime : 0.0f;
    record.PairCount = static_cast<int>(values.size() / 2);
    // Even positions are times, odd ones concentrations: in ".5 4 1 2" the value at k = 3 goes to
    // Concentrations[1].
    for (std::size_t k = 0; k < values.size(); ++k) {
      bool ok = false;
      const float value = ParseNumber(values[k], &ok);
      if (!ok || value < 0) return fail("\"" + values[k] + "\" is not a time or concentration");
      (k % 2 == 0 ? record.Times : record.Concentrations)[k / 2] = value;
    }
  }
  for (std::size_t n = 0; n < study.records.size(); ++n) {
    if (study.records[n].PairCount == 0) {
      return Status::Error(name + ".data.txt: data record " + std::to_string(n + 1) +
                           " is missing");
    }
  }
  return Status::Ok();
}

Status WriteExampleStudy(const std::string& dir, const std::string& base,
                         const ExampleStudy& study) {
  const std::string prefix = dir + "/" + base;
  Status status = WriteTitle(prefix + ".TIT", study.title);
  if (!status) return status;
  ::unlink((prefix + ".INP").c_str());  // a data file never shrinks: start from an empty one
  DataFile data;
  status = data.Open(prefix + ".INP", /*create=*/true);
  // A failed open or write ends the loop through `status`, which is then returned.
  for (std::size_t n = 0; status && n < study.records.size(); ++n) {
    status = data.Write(static_cast<int>(n + 1), study.records[n]);
  }
  return status;
}

}  // namespace felk
