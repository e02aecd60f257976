/*
 * Adds groups or subjects to an existing study. The data file holds one mean record per group
 * first, then the subjects of group 1, group 2 and so on, so either operation has to move later
 * records up before new ones are typed into the gap. The work is done through a StudyChange: the
 * data and title are staged, the records moved, cleared and entered, and the change is committed
 * only when each step succeeded.
 */
#include "data_entry/append.h"

#include <optional>

#include "data_entry/backups.h"
#include "data_entry/design_form.h"
#include "data_entry/line_input.h"
#include "data_entry/operation_menu.h"
#include "data_entry/record_entry.h"
#include "data_entry/record_layout.h"
#include "data_entry/record_moves.h"
#include "data_entry/screen_parts.h"
#include "data_entry/study_access.h"
#include "data_entry/study_edit.h"
#include "screens/colours.h"
#include "study_files/number_text.h"

namespace felk {

namespace {

constexpr OperationMenu kAppendMenu = {
    "APPEND CONCENTRATION-TIME DATA",
    {"1.     Append New Groups", "2.     Append Subjects to a Group", "3.     Back to Input Menu"},
    25,
    "Please Select the Option:",
    true,
};

// Record numbers are 2-byte integers in the files.
constexpr int kMaxRecords = 32767;

// The number of new groups, confirmed; nothing when the user declines.
std::optional<int> AskGroupsToAppend(Platform& p, int group_count) {
  // Only a no to the first question leaves with nothing. A no to the final confirmation, or a
  // count that is 0 or would pass kMaxGroups, starts again from the first question.
  for (;;) {
    PrintIn(p, 12, 1, 23, 1, "APPEND:");
    p.ShowCursor(true);
    PrintIn(p, 7, 9, 23, 10, "(y/n)");
    if (!IsYesKey(p.WaitKey())) return std::nullopt;
    p.PrintAt(23, 20, "Number of Groups to be Appended:");
    const int k = p.WaitKey().NumericValue();
    if (k == 0 || group_count + k > kMaxGroups) {
      p.Beep();
      BlankAt(p, 23, 20, 56);
      continue;
    }
    BlankAt(p, 23, 20, 56);
    p.PrintAt(23, 20,
              FreeNumber(static_cast<float>(k)) + " Groups Will be Appended, Are You Sure (y/n) ");
    if (IsYesKey(p.WaitKey())) return k;
    BlankAt(p, 23, 20, 56);
  }
}

void ShowIfFailed(Platform& p, const Status& status) {
  if (!status) ShowFailure(p, status.message);
}

// Run before the first record is moved, so that an unreadable record stops the operation while the
// records are still in their old places.
bool RecordsReadable(Platform& p, const DataFile& file, int last) {
  const Status status = CheckRecordsReadable(file, 1, last);
  ShowIfFailed(p, status);
  return status.ok;
}

void AppendGroups(Platform& p, EntrySession& s) {
  p.Color(kWhite, kLightBlue, kCyan);
  if (!LoadStudyTitle(p, s)) return;
  StudyTitle& title = s.title;
  p.Cls();
  DrawDesignForm(p, title);
  const std::optional<int> k = AskGroupsToAppend(p, title.GroupCount);
  if (!k) return;
  // The old totals are kept because title is changed in place below, while the staged file still
  // holds g0 + s0 records.
  const int g0 = title.GroupCount;
  const int s0 = title.SubjectTotal;
  title.GroupCount = g0 + *k;
  for (int g = g0 + 1; g <= title.GroupCount; ++g) title.GroupTable[g - 1] = GroupDesign{};
  EnterDesignForm(p, title, g0 + 1);
  title.SubjectTotal = SumSubjectCounts(title);
  StudyChange change(s.base, "append");
  DataFile file;
  if (!StageStudyData(p, s, change, file, true, false) || !RecordsReadable(p, file, g0 + s0)) {
    return;
  }
  if (!StageStudyTitle(p, s, change)) return;
  p.Cls();
  // New means go directly after the old ones, where the first subjects now lie, so the move must
  // come before the clearing. With one group of two subjects and two new groups, records 2 and 3
  // move to 4 and 5, and 2 and 3 are cleared for the new means.
  Status status = MoveRecordsUp(p, file, g0 + 1, g0 + s0, *k, s.current);
  if (status) status = ClearRecords(file, g0 + 1, g0 + *k);
  for (int g = g0 + 1; status && g <= title.GroupCount; ++g) {
    status = EnterCtRecord(p, title, g, g, s.current, file);
    // This is the record just before the group's first subject, since j starts at 1. With subject
    // counts 2, 1, 1, group 3 gives 3 + 3 = 6, so its subject is record 7.
    const int first_subject = title.GroupCount + CumulativeSubjects(title, g - 1);
    for (int j = 1; status && j <= title.GroupTable[g - 1].SubjectCount; ++j) {
      status = EnterCtRecord(p, title, first_subject + j, g, s.current, file);
    }
  }
  ShowIfFailed(p, status);
  if (status) CommitStudyChange(p, change, file);
}

// A whole number typed at (row, 19) inside the file-name box, asked again until `valid`.
template <typename Valid>
int AskInBox(Platform& p, int row, const char* prompt, Valid valid) {
  for (;;) {
    const std::optional<int> value = LineWholeNumber(AskLine(p, row, 19, prompt, 40, 6));
    // Text that is not a whole number is asked again silently; a number that `valid` refuses also
    // beeps.
    if (!value) continue;
    if (valid(*value)) return *value;
    p.Beep();
  }
}

void AppendSubjects(Platform& p, EntrySession& s) {
  p.Cls();
  if (!LoadStudyTitle(p, s)) return;
  const StudyTitle& title = s.title;
  DrawFileNameBox(p);
  const int g = AskInBox(p, 6, "Data Will be Appended to Group No.",
                         [&](int v) { return v >= 1 && v <= title.GroupCount; });
  const int k = AskInBox(p, 8, "Number of subjects to be appended:", [&](int v) {
    return v >= 1 && title.RecordCount() + v <= kMaxRecords;
  });
  StudyChange change(s.base, "append");
  DataFile file;
  if (!StageStudyData(p, s, change, file, true, false) ||
      !RecordsReadable(p, file, title.RecordCount())) {
    return;
  }
  // The new subjects follow the last one of their group. With two groups of two subjects and one
  // added to group 1, this is 2 + 2 = 4: old records 5 and 6 move to 6 and 7, and record 5 is
  // entered.
  const int last_of_group = title.GroupCount + CumulativeSubjects(title, g);
  // The larger counts go into a copy, because the move below still needs the old record count from
  // title. The session takes the new title only after the commit succeeds.
  EntrySession updated = s;
  updated.title.GroupTable[g - 1].SubjectCount += k;
  updated.title.SubjectTotal += k;
  if (!StageStudyTitle(p, updated, change)) return;
  Status status = MoveRecordsUp(p, file, last_of_group + 1, title.RecordCount(), k, s.current);
  if (status) status = ClearRecords(file, last_of_group + 1, last_of_group + k);
  for (int r = last_of_group + 1; status && r <= last_of_group + k; ++r) {
    status = EnterCtRecord(p, title, r, g, s.current, file);
  }
  ShowIfFailed(p, status);
  if (status && CommitStudyChange(p, change, file)) s.title = updated.title;
}

}  // namespace

// The backups are made before the menu appears, so they are written even when the user then goes
// back without appending. If they fail, the menu is not shown.
void AppendData(Platform& p, EntrySession& s) {
  ObtainFileNames(p, s);
  if (!MakeBackupCopies(p, s)) return;
  switch (SelectOperation(p, kAppendMenu)) {
    case 1:
      AppendGroups(p, s);
      break;
    case 2:
      AppendSubjects(p, s);
      break;
    default:
      break;
  }
}

}  // namespace felk
