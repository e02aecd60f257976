/*
 * Lists one study, either form by form on the screen with a key press after each form, or as
 * columns of text at the printer. Both ways get the file names, load the title, open the data file
 * and then walk the records from 1 to RecordCount(), reading each into s.current. The group values
 * a record carries are copied into s.title before that record is shown, so a listing changes the
 * session's title and current record in memory. A failed load, open or read ends the listing at
 * once.
 */
#include "data_entry/listings.h"

#include <algorithm>
#include <string>

#include "data_entry/ct_form.h"
#include "data_entry/design_form.h"
#include "data_entry/screen_parts.h"
#include "data_entry/study_access.h"
#include "data_entry/title_form.h"
#include "screens/colours.h"
#include "study_files/number_text.h"

namespace felk {

namespace {

// Pairs per printed line: the columns 10, 20, ... 70 fit the 80-column printer.
constexpr int kPairsPerPrintLine = 7;
const std::string kSeparator(78, '-');

std::string Free(int value) { return FreeNumber(static_cast<float>(value)); }

// The group values a record carries replace those of its group in memory.
void TakeGroupValues(const CtRecord& record, StudyTitle& title) {
  // GroupNo indexes the table as GroupNo - 1, so a number outside 1 to kMaxGroups leaves the title
  // as it was.
  if (record.GroupNo < 1 || record.GroupNo > kMaxGroups) return;
  GroupDesign& group = title.GroupTable[record.GroupNo - 1];
  group.Dose = record.Dose;
  group.SubjectCount = record.GroupSubjectCount;
  group.InfusionTime = record.InfusionTime;
}

void PrintTitleAndDesign(Printer& lp, const StudyTitle& title) {
  for (const TitleItem& item : title.TitleItems) {
    lp.Print(item.label);
    lp.Tab(40);
    lp.Print(item.value);
    lp.EndLine();
  }
  lp.PrintLine();
  lp.PrintLine();
  lp.Print(title.RouteName);
  lp.Tab(30);
  lp.Print("Total dosage group " + Free(title.GroupCount));
  lp.EndLine();
  lp.PrintLine(" Group       Subject          Dose");
  for (int g = 1; g <= title.GroupCount; ++g) {
    const GroupDesign& group = title.GroupTable[g - 1];
    lp.Print(Free(g));
    lp.Tab(15);
    lp.Print(Free(group.SubjectCount));
    lp.Tab(30);
    lp.Print(FreeNumber(group.Dose));
    if (group.InfusionTime != 0) {
      lp.Tab(60);
      lp.Print("Infusion Time=" + FreeNumber(group.InfusionTime));
    }
    lp.EndLine();
  }
}

void PrintRecord(Printer& lp, const StudyTitle& title, int data_no, const CtRecord& record) {
  // The group means come first in the file, one record per group, and the subjects follow. With
  // two groups, data number 7 is subject 7 - 2 = 5.
  if (data_no <= title.GroupCount) {
    lp.Tab(2);
    lp.Print("Mean data of group." + Free(data_no));
  } else {
    lp.Print("Subject no. " + Free(data_no - title.GroupCount));
  }
  lp.Tab(40);
  lp.Print("Data No." + Free(data_no));
  lp.EndLine();
  // More than seven pairs continue in further blocks of the same three lines.
  const int n = record.PairCount;
  // The test first == 1 lets a record with no pairs still print its Time and Conc headings once.
  // With 8 pairs the first block holds 1 to 7, and pair 8 starts the second block at the first
  // column.
  for (int first = 1; first <= n || first == 1; first += kPairsPerPrintLine) {
    const int last = std::min(n, first + kPairsPerPrintLine - 1);
    for (int k = first; k <= last; ++k) {
      // One column further right than the values below, so that the last digit of the pair number
      // stands above their decimal points.
      lp.Tab(10 * (k - first + 1) + 1);
      lp.Print(PictureNumber(" ####", static_cast<float>(k)));
    }
    lp.EndLine();
    lp.Print("Time");
    for (int k = first; k <= last; ++k) {
      lp.Tab(10 * (k - first + 1));
      lp.Print(PictureNumber(" ####.##", record.Times[k - 1]));
    }
    lp.EndLine();
    lp.Print("Conc");
    for (int k = first; k <= last; ++k) {
      lp.Tab(10 * (k - first + 1));
      lp.Print(PictureNumber(" ####.###", record.Concentrations[k - 1]));
    }
    lp.EndLine();
  }
  lp.PrintLine(kSeparator);
  lp.PrintLine();
}

}  // namespace

void ListOnScreen(Platform& p, EntrySession& s) {
  p.Cls();
  p.Color(kWhite, kLightBlue, kCyan);
  ObtainFileNames(p, s);
  if (!LoadStudyTitle(p, s)) return;
  StudyTitle& title = s.title;
  DrawTitleForm(p, title);
  KeyWait(p);
  p.Color(kWhite, kLightBlue);
  DrawDesignForm(p, title);
  KeyWait(p);
  DataFile file;
  if (!OpenStudyData(p, s, file, false)) return;
  CtRecord& record = s.current;
  for (int data_no = 1; data_no <= title.RecordCount(); ++data_no) {
    if (!ReadStudyRecord(p, file, data_no, record)) return;
    TakeGroupValues(record, title);
    DrawCtForm(p, CtFormContext{&title, data_no, record.GroupNo}, record);
    KeyWait(p);
  }
}

void ListAtPrinter(Platform& p, EntrySession& s) {
  p.Cls();
  ObtainFileNames(p, s);
  if (!LoadStudyTitle(p, s)) return;
  Printer& lp = p.Lp();
  // Cleared first so that a failure shown after the last record belongs to this listing.
  lp.ClearHealth();
  PrintTitleAndDesign(lp, s.title);
  DataFile file;
  if (!OpenStudyData(p, s, file, false) || !LoadStudyTitle(p, s)) return;
  StudyTitle& title = s.title;
  lp.PrintLine(kSeparator);
  CtRecord& record = s.current;
  for (int data_no = 1; data_no <= title.RecordCount(); ++data_no) {
    if (!ReadStudyRecord(p, file, data_no, record)) return;
    TakeGroupValues(record, title);
    PrintRecord(lp, title, data_no, record);
  }
  if (!lp.Health()) ShowFailure(p, lp.Health().message);
}

}  // namespace felk
