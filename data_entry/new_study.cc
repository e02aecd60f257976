#include "data_entry/new_study.h"

#include <algorithm>
#include <string>

#include "codes/study_codes.h"
#include "data_entry/backups.h"
#include "data_entry/design_form.h"
#include "data_entry/line_input.h"
#include "data_entry/record_entry.h"
#include "data_entry/screen_parts.h"
#include "data_entry/study_access.h"
#include "data_entry/study_edit.h"
#include "data_entry/title_form.h"
#include "platform/files.h"
#include "screens/colours.h"
#include "screens/menu.h"
#include "study_files/number_text.h"
#include "study_files/study_names.h"

namespace felk {

namespace {

// "Number of Dosage Groups": 1 to 10; anything else redraws the box and asks again.
int AskGroupCount(Platform& p, const StudyTitle& title) {
  for (;;) {
    p.Cls();
    p.PrintAt(3, 11, Cp437(220, 60));
    for (int row = 4; row <= 8; ++row) {
      p.PrintAt(row, 11, Cp437(219));
      p.PrintAt(row, 70, Cp437(219));
    }
    p.PrintAt(9, 11, Cp437(223, 60));
    p.ShowCursor(true);
    PrintIn(p, 13, 1, 6, 13, "Number of Dosage Groups");
    p.Color(kYellow, kBlue);
    p.Print(" in" + title.RouteName + " Route");
    const std::optional<int> count = LineWholeNumber(p.InputLine(8));
    p.Color(kWhite, kLightBlue);
    if (!count) continue;
    if (*count >= 1 && *count <= kMaxGroups) return *count;
    p.Beep();
  }
}

// A number other than 0 typed at (row, col) after `prompt`; asked again at the same place,
// after `blank` columns from (row, col) are blanked. The typed text stays inside the box
// (right side at column 59).
float AskNonZeroAt(Platform& p, int row, int col, const std::string& prompt, int blank) {
  const std::size_t max_length = static_cast<std::size_t>(59 - col) - prompt.size();
  for (;;) {
    const std::optional<float> value = LineNumber(AskLine(p, row, col, prompt, blank, max_length));
    if (value && *value != 0) return *value;
  }
}

// Before each record but the first, the concentrations shown so far become 0; those beyond
// the count keep their values, like the times.
void ClearShownConcentrations(CtRecord& record) {
  const int shown = std::clamp(record.PairCount, 0, kMaxPairs);
  std::fill_n(record.Concentrations.begin(), shown, 0.0f);
}

// Enters every record of a new study: the group means, then the subjects group by group.
// False when one could not be written (the message shown).
bool EnterAllRecords(Platform& p, EntrySession& s, DataFile& file) {
  p.Cls();
  CtRecord& record = s.current;
  int data_no = 1;
  auto enter = [&](int group) {
    const Status status = EnterCtRecord(p, s.title, data_no, group, record, file);
    if (!status) ShowFailure(p, status.message);
    ++data_no;
    return status.ok;
  };
  for (int g = 1; g <= s.title.GroupCount; ++g) {
    if (g != 1) ClearShownConcentrations(record);
    if (!enter(g)) return false;
  }
  for (int g = 1; g <= s.title.GroupCount; ++g) {
    for (int j = 1; j <= s.title.GroupTable[g - 1].SubjectCount; ++j) {
      ClearShownConcentrations(record);
      if (!enter(g)) return false;
    }
  }
  return true;
}

// The three routes at column 35 of rows 7, 9 and 11, their numbers drawn beside them.
MenuTable RouteMenu() {
  MenuTable table{.items = {},
                  .item_column = 35,
                  .item_colours = {kLightGreen, kBlue},
                  .prompt_row = 15,
                  .prompt_column = 25,
                  .prompt = "Please Select the Option  ",
                  .blank_column = 25,
                  .blank_width = 35,
                  .question_column = 25,
                  .question = ", are you sure (y/n)",
                  .answer_length = 8};
  for (int k = 1; k <= 3; ++k) table.items.push_back({k, RouteNameOf(k - 1), 5 + 2 * k});
  return table;
}

}  // namespace

void SelectRoute(Platform& p, StudyTitle& title) {
  p.Color(kWhite, kLightBlue);
  p.Cls();
  DrawOptionBox(p);
  PrintIn(p, 13, 1, 5, 18, "PLEASE SELECT THE ROUTE OF ADMINISTRATION:");
  p.ShowCursor(true);
  const MenuTable menu = RouteMenu();
  for (const MenuItem& item : menu.items) {
    PrintIn(p, kLightRed, kBlue, item.row, 28, FreeNumber(static_cast<float>(item.option)) + ".");
  }
  DrawMenuItems(p, menu);
  title.RouteCode = SelectMenuOption(p, menu) - 1;
  title.RouteName = RouteNameOf(title.RouteCode);
}

void NewStudyInput(Platform& p, EntrySession& s) {
  s.title = BlankStudyTitle();
  p.Cls();
  EnterTitleForm(p, s.title);
  SelectRoute(p, s.title);
  s.title.GroupCount = AskGroupCount(p, s.title);
  EnterDesignForm(p, s.title, 1);
  s.title.SubjectTotal = 0;
  for (int g = 0; g < s.title.GroupCount; ++g) {
    s.title.SubjectTotal += s.title.GroupTable[g].SubjectCount;
  }
  SetStudyNames(s, SafeBaseName(s.title.TitleItems[0].value), true);
  NewStudyFiles files(s, "new study", true);
  if (!KeepReplacedStudy(p, s)) return;
  DataFile file;
  if (!files.Start(p, file)) return;
  if (EnterAllRecords(p, s, file)) files.Finish(p, file);
}

int SimplifiedInput(Platform& p, EntrySession& s) {
  s.title = BlankStudyTitle();
  p.Cls();
  EnterTitleForm(p, s.title);
  SelectRoute(p, s.title);
  s.base = kSimpleBaseName;
  s.TitleFileName = ResolveNoCase("SIMPLE.tit");
  s.DataFileName = ResolveNoCase("SIMPLE.inp");
  s.title.GroupCount = 1;
  s.title.SubjectTotal = 1;
  GroupDesign& group = s.title.GroupTable[0];
  group.SubjectCount = 1;
  p.Cls();
  DrawFileNameBox(p);
  p.Color(kYellow, kBlue);
  group.Dose = AskNonZeroAt(p, 6, 19, "Dose = ", 40);
  group.InfusionTime = 0;
  if (s.title.RouteCode == kInfusion) {
    group.InfusionTime = AskNonZeroAt(p, 8, 19, "Infusion Time = ", 20);
  }
  p.Color(kWhite, kLightBlue);
  NewStudyFiles files(s, "simplified input", false);
  DataFile file;
  if (!files.Start(p, file)) return 1;
  const Status written = EnterCtRecord(p, s.title, 1, 1, s.current, file);
  if (!written) {
    ShowFailure(p, written.message);
    return 1;
  }
  if (!files.Finish(p, file)) return 1;
  const Status started = p.StartProgram("A:FELKAUTO.exe");
  if (!started) {
    ShowFailure(p, started.message);
    return 1;
  }
  return 0;
}

}  // namespace felk
