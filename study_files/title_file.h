// The title file "BASE.TIT": eleven quoted label/value pairs, the route line and one line per
// dosage group, CR LF line ends.
#pragma once

#include <array>
#include <string>

#include "platform/status.h"

namespace felk {

constexpr int kTitleItemCount = 11;
constexpr int kMaxGroups = 10;
constexpr int kMaxTitleValueLength = 36;

struct TitleItem {
  std::string label;
  std::string value;  // as stored: carries the blank that ended it on the screen
};

struct GroupDesign {
  int SubjectCount = 0;
  float Dose = 0;
  float InfusionTime = 0;  // 0 unless RouteCode is 1
};

struct StudyTitle {
  std::array<TitleItem, kTitleItemCount> TitleItems;
  int RouteCode = 0;      // 0 i.v. injection, 1 i.v. infusion, 2 extravascular
  std::string RouteName;  // RouteNameOf(RouteCode) for files the package writes
  int GroupCount = 0;     // 1 to 10
  std::array<GroupDesign, kMaxGroups> GroupTable{};
  int SubjectTotal = 0;  // derived on reading: the sum of SubjectCount
  int RecordCount() const { return GroupCount + SubjectTotal; }
};

// "Drug or File Name", "Experimental Subject", ... in item order.
extern const std::array<const char*, kTitleItemCount> kTitleLabels;
// " i.v. Injection ", " i.v. Infusion", " Extravenous " (blanks as shown).
const char* RouteNameOf(int route_code);
// The most subjects a study of `group_count` groups can hold: its records are numbered by
// 2-byte integers.
int MaxSubjectTotal(int group_count);
// A title with the eleven labels and empty values, route 0, no groups.
StudyTitle BlankStudyTitle();

// The file's text exactly as the data-entry program writes it.
std::string FormatTitleFile(const StudyTitle& title);
// Parses the text; a damaged file (short, bad number, RouteCode outside 0-2, GroupCount
// outside 1-10, SubjectCount negative, more subjects than 2-byte record numbers can count)
// gives "Title file NAME is damaged" and leaves `title` as it was.
Status ParseTitleFile(const std::string& text, const std::string& file_name, StudyTitle& title);

// Reads the title file `file_name` (matched ignoring case). Errors name the file.
Status ReadTitle(const std::string& file_name, StudyTitle& title);
// Ok when `title` can be stored; else the error WriteTitle gives, naming `file_name`.
Status CheckTitleStorable(const std::string& file_name, const StudyTitle& title);
// Writes the whole file atomically. A title the file cannot carry (a quote, comma or line end
// in a text, counts out of range) is refused and the old file stays.
Status WriteTitle(const std::string& file_name, const StudyTitle& title);

}  // namespace felk
