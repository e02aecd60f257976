/*
 * Converts a study title to and from the comma-separated text of its file. ReadTitle loads the
 * text and ParseTitleFile pulls items from an ItemReader in the same order FormatTitleFile puts
 * them out, so a change to one order needs the same change in the other. FormatTitleFile refuses
 * nothing itself; WriteTitle therefore runs CheckTitleStorable first. Reader and check both take
 * their subject limit from MaxSubjectTotal.
 */
#include "study_files/title_file.h"

#include <cmath>

#include "codes/study_codes.h"
#include "platform/files.h"
#include "study_files/number_text.h"

namespace felk {

const std::array<const char*, kTitleItemCount> kTitleLabels = {
    "Drug or File Name", "Experimental Subject",
    "Research Unit",     "Date",
    "Experimenter",      "Operater",
    "Sensitivity",       "Concentration Unit",
    "Precision(CV%)",    "Unit of Time",
    "Unit of Dose"};

namespace {

// Indexed by RouteCode; the blanks are part of the stored text.
constexpr const char* kRouteNames[] = {" i.v. Injection ", " i.v. Infusion", " Extravenous "};
constexpr const char* kLineEnd = "\r\n";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Reads the items of a title file the way the package's sequential input reads them: an item
// ends at a comma or a line end; a quoted string ends at its closing quote.
class ItemReader {
 public:
  // Only a reference is kept, so the text must outlive the reader.
  explicit ItemReader(const std::string& text) : text_(text) {}

  // Returns false at the end of the text or on a malformed quoted string. Blanks inside quotes are
  // kept, so "TEST " keeps its last one, while an unquoted item loses its trailing blanks.
  bool ReadString(std::string& value) {
    SkipBlanksAndLineEnds();
    if (pos_ >= text_.size()) return false;
    value.clear();
    if (text_[pos_] == '"') {
      const auto close = text_.find('"', pos_ + 1);
      if (close == std::string::npos) return false;
      value = text_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
      // Only blanks may stand between the closing quote and the delimiter: "ab"c is refused.
      if (pos_ < text_.size() && text_[pos_] != ',' && !AtLineEnd()) return false;
      SkipDelimiter();
      return true;
    }
    value = RawItem();
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return true;
  }

  bool ReadNumber(float& value) {
    SkipBlanksAndLineEnds();
    if (pos_ >= text_.size()) return false;
    bool ok = false;
    value = ParseNumber(RawItem(), &ok);
    return ok;
  }

  // Sets `value` only when the number is whole and within both limits; 1.5 fails the floor test.
  bool ReadWholeNumber(int& value, int lowest, int highest) {
    float number = 0;
    if (!ReadNumber(number)) return false;
    if (number != std::floor(number) || number < static_cast<float>(lowest) ||
        number > static_cast<float>(highest)) {
      return false;
    }
    value = static_cast<int>(number);
    return true;
  }

 private:
  // Does no bounds check: callers must first make sure that pos_ is inside the text.
  bool AtLineEnd() const { return text_[pos_] == '\r' || text_[pos_] == '\n'; }

  void SkipBlanksAndLineEnds() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || AtLineEnd())) ++pos_;
  }

  // Takes one delimiter at most, with CR LF counting as one. Of two commas in a row the second
  // stays, and ReadString then gives an empty item.
  void SkipDelimiter() {
    if (pos_ >= text_.size()) return;
    if (text_[pos_] == ',') {
      ++pos_;
    } else if (text_[pos_] == '\r') {
      ++pos_;
      if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    } else if (text_[pos_] == '\n') {
      ++pos_;
    }
  }

  std::string RawItem() {
    const auto start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ',' && !AtLineEnd()) ++pos_;
    std::string item = text_.substr(start, pos_ - start);
    SkipDelimiter();
    return item;
  }

  const std::string& text_;
  std::size_t pos_ = 0;
};

// The largest SubjectTotal for which every data and results record number of the study,
// even with nine fits per group, still fits the files' 2-byte record numbers.
bool StorableText(const std::string& text) {
  // A quote inside a text would end it early, since ReadString stops at the next quote and knows
  // no escape.
  return text.find_first_of("\",\r\n") == std::string::npos;
}

}  // namespace

// Each group uses up ten numbers and each subject two, rounded down: one group leaves (32767 - 10)
// / 2 = 16378 subjects, ten groups leave 16333.
int MaxSubjectTotal(int group_count) { return (32767 - (9 + 1) * group_count) / 2; }

const char* RouteNameOf(int route_code) {
  if (route_code < 0 || route_code > 2) return "";
  return kRouteNames[route_code];
}

StudyTitle BlankStudyTitle() {
  StudyTitle title;
  for (int i = 0; i < kTitleItemCount; ++i) title.TitleItems[i].label = kTitleLabels[i];
  title.RouteCode = 0;
  title.RouteName = RouteNameOf(0);
  return title;
}

std::string FormatTitleFile(const StudyTitle& title) {
  std::string text;
  for (const TitleItem& item : title.TitleItems) {
    text += Quoted(item.label) + "," + Quoted(item.value) + kLineEnd;
  }
  // A known code decides the name written, whatever RouteName holds.
  const bool known_route = title.RouteCode >= 0 && title.RouteCode <= 2;
  const std::string route_name = known_route ? RouteNameOf(title.RouteCode) : title.RouteName;
  text += FileNumber(static_cast<float>(title.RouteCode)) + "," + Quoted(route_name) + "," +
          FileNumber(static_cast<float>(title.GroupCount)) + kLineEnd;
  // The second bound keeps the index inside GroupTable.
  for (int g = 0; g < title.GroupCount && g < kMaxGroups; ++g) {
    const GroupDesign& group = title.GroupTable[static_cast<std::size_t>(g)];
    const float infusion_time = title.RouteCode == kInfusion ? group.InfusionTime : 0.0f;
    text += FileNumber(static_cast<float>(group.SubjectCount)) + "," + FileNumber(group.Dose) +
            "," + FileNumber(infusion_time) + kLineEnd;
  }
  return text;
}

Status ParseTitleFile(const std::string& text, const std::string& file_name, StudyTitle& title) {
  const Status damaged = Status::Corrupt("Title file " + file_name + " is damaged", file_name);
  // Filled aside and copied to `title` only at the end, so an early return changes nothing for the
  // caller.
  StudyTitle read;
  ItemReader reader(text);
  for (TitleItem& item : read.TitleItems) {
    if (!reader.ReadString(item.label) || !reader.ReadString(item.value)) return damaged;
  }
  if (!reader.ReadWholeNumber(read.RouteCode, 0, 2) || !reader.ReadString(read.RouteName) ||
      !reader.ReadWholeNumber(read.GroupCount, 1, kMaxGroups)) {
    return damaged;
  }
  read.SubjectTotal = 0;
  for (int g = 0; g < read.GroupCount; ++g) {
    GroupDesign& group = read.GroupTable[static_cast<std::size_t>(g)];
    if (!reader.ReadWholeNumber(group.SubjectCount, 0, MaxSubjectTotal(read.GroupCount)) ||
        !reader.ReadNumber(group.Dose) || !reader.ReadNumber(group.InfusionTime)) {
      return damaged;
    }
    read.SubjectTotal += group.SubjectCount;
    // Counts that pass singly can still be too many together: two groups may hold 16373 subjects,
    // so 10000 and 7000 are refused here. Testing in each round also keeps the sum far from
    // overflow.
    if (read.SubjectTotal > MaxSubjectTotal(read.GroupCount)) return damaged;
  }
  title = read;
  return Status::Ok();
}

Status ReadTitle(const std::string& file_name, StudyTitle& title) {
  std::string text;
  Status status = ReadWholeFile(file_name, text);
  if (!status) return status;
  return ParseTitleFile(text, file_name, title);
}

Status CheckTitleStorable(const std::string& file_name, const StudyTitle& title) {
  // Refuse what the file could not carry, rather than write a file no reader can read back.
  bool storable = title.GroupCount >= 1 && title.GroupCount <= kMaxGroups && title.RouteCode >= 0 &&
                  title.RouteCode <= 2;
  // Summed afresh from the groups; title.SubjectTotal is neither consulted here nor written to the
  // file.
  int subject_total = 0;
  for (const TitleItem& item : title.TitleItems) {
    storable = storable && StorableText(item.label) && StorableText(item.value);
  }
  // Testing `storable` first keeps a GroupCount out of range from indexing past GroupTable, and
  // ends the loop at the first bad group.
  for (int g = 0; storable && g < title.GroupCount; ++g) {
    const GroupDesign& group = title.GroupTable[static_cast<std::size_t>(g)];
    storable = group.SubjectCount >= 0 && group.SubjectCount <= MaxSubjectTotal(title.GroupCount) &&
               std::isfinite(group.Dose) && std::isfinite(group.InfusionTime);
    subject_total += storable ? group.SubjectCount : 0;
  }
  if (!storable || subject_total > MaxSubjectTotal(title.GroupCount)) {
    return Status::Error("Cannot write " + file_name + ": the study is not valid");
  }
  return Status::Ok();
}

Status WriteTitle(const std::string& file_name, const StudyTitle& title) {
  // The check comes before the replacement, so a refused title never touches the existing file.
  if (Status s = CheckTitleStorable(file_name, title); !s) return s;
  return ReplaceFileAtomically(file_name, FormatTitleFile(title));
}

}  // namespace felk
