/*
 * Removes a group or a single subject from a study and closes the gap in the data file. Group
 * means come first in that file and the subjects follow in group order, so a group occupies its
 * mean record and a separate run of subject records. Remaining records move down and emptied ones
 * stay at the end with 0 pairs, so the file keeps its length. The records are changed in the
 * staged data first, using the old title counts; then the title is reduced and staged, and both
 * are committed together.
 */
#include "data_entry/delete_data.h"

#include <optional>

#include "data_entry/backups.h"
#include "data_entry/design_form.h"
#include "data_entry/line_input.h"
#include "data_entry/operation_menu.h"
#include "data_entry/record_layout.h"
#include "data_entry/record_moves.h"
#include "data_entry/screen_parts.h"
#include "data_entry/study_access.h"
#include "data_entry/study_edit.h"
#include "screens/colours.h"
#include "study_files/number_text.h"

namespace felk {

namespace {

constexpr OperationMenu kDeleteMenu = {
    "DELETION OF CONCENTRATION-TIME DATA",
    {"1.  Delete Group Data", "2.  Delete a Subject in a Group", "3.  Back to Input Menu"},
    30,
    "Please Select the Option :",
    false,
};

constexpr int kListRows = 17;
constexpr int kListPage = 2 * kListRows;

std::string Free(int value) { return FreeNumber(static_cast<float>(value)); }

// The group to delete, confirmed; nothing when the user declines. The last group of a study
// cannot be deleted: a study keeps at least one group.
std::optional<int> AskGroupToDelete(Platform& p, int group_count) {
  for (;;) {
    PrintIn(p, 12, 1, 23, 1, "DELETE:");
    p.ShowCursor(true);
    PrintIn(p, 14, 1, 23, 10, " (y/n)");
    if (!IsYesKey(p.WaitKey())) return std::nullopt;
    p.PrintAt(23, 20, "The Group No. to be Deleted:");
    const Key group_key = p.WaitKey();
    PrintIn(p, 10, 1, 23, 20,
            "Group " + group_key.Text() + " Will be Deleted, Are You Sure (y/n) ?");
    const bool yes = IsYesKey(p.WaitKey());
    const int g = group_key.NumericValue();
    // The number is checked only after the confirmation: a refused yes beeps, while a no simply
    // asks again. When just one group is left no number is accepted, and a no to the first
    // question is the way out.
    if (yes && g >= 1 && g <= group_count && group_count > 1) return g;
    if (yes) p.Beep();
    BlankAt(p, 23, 1, 79);
  }
}

// Works in two passes: the first sets the pair count of the group's records to 0, the second moves
// later records that have pairs down over the gaps. With subject counts 1 and 2 and group 1
// deleted, records 1 and 3 are emptied, then 2, 4 and 5 move to 1, 2 and 3. The title must still
// hold the old counts.
Status DeleteGroupRecords(DataFile& file, const StudyTitle& title, int g) {
  const int last = title.RecordCount();
  // With three groups of one subject each and g = 2, this is 3 + 1 + 1 = 5 and last_subject is 3 +
  // 2 = 5.
  const int first_subject = title.GroupCount + CumulativeSubjects(title, g - 1) + 1;
  const int last_subject = title.GroupCount + CumulativeSubjects(title, g);
  CtRecord record;
  for (int r = 1; r <= last; ++r) {
    Status status = file.Read(r, record);
    if (r == g || (r >= first_subject && r <= last_subject)) record.PairCount = 0;
    if (status) status = file.Write(r, record);
    if (!status) return status;
  }
  // The next place to fill, starting at the deleted mean. It grows at most once for each r and so
  // stays below r, which means that no record is overwritten before it has been read.
  int w = g;
  for (int r = g + 1; r <= last; ++r) {
    Status status = file.Read(r, record);
    if (!status) return status;
    if (record.PairCount == 0) continue;
    // Lowered before both writes, so the emptied record left at r also carries the new group
    // number.
    if (record.GroupNo > g) --record.GroupNo;
    status = file.Write(w, record);
    ++w;
    // The same buffer now empties the old place. This must follow the write to w, or the moved
    // copy would lose its pairs.
    record.PairCount = 0;
    if (status) status = file.Write(r, record);
    if (!status) return status;
  }
  return Status::Ok();
}

void DeleteGroup(Platform& p, EntrySession& s) {
  p.Color(kWhite, kLightBlue, kCyan);
  if (!LoadStudyTitle(p, s)) return;
  StudyTitle& title = s.title;
  p.Cls();
  DrawDesignForm(p, title);
  const std::optional<int> g = AskGroupToDelete(p, title.GroupCount);
  if (!g) return;
  StudyChange change(s.base, "delete");
  DataFile file;
  if (!StageStudyData(p, s, change, file, true, true)) return;
  // Every record is checked before the first is changed, so a damaged one stops the deletion at
  // once.
  Status status = CheckRecordsReadable(file, 1, title.RecordCount());
  if (status) status = DeleteGroupRecords(file, title, *g);
  if (!status) {
    ShowFailure(p, status.message);
    return;
  }
  // Shifts the later groups down one entry. Here i is a group number counted from 1, so
  // GroupTable[i] is the group after it. This must wait until the records are done, because
  // finding them needs the old table.
  for (int i = *g; i < title.GroupCount; ++i) title.GroupTable[i - 1] = title.GroupTable[i];
  title.GroupTable[title.GroupCount - 1] = GroupDesign{};
  --title.GroupCount;
  title.SubjectTotal = SumSubjectCounts(title);
  if (StageStudyTitle(p, s, change)) CommitStudyChange(p, change, file);
}

// Lists the records 34 to a page in two columns; a key shows the next page.
bool ListSubjects(Platform& p, const StudyTitle& title, const DataFile& file) {
  const int total = title.RecordCount();
  CtRecord record;
  for (int page_start = 1; page_start <= total; page_start += kListPage) {
    // The wait comes before each page after the first, so the last page stays visible while the
    // user is asked for a number.
    if (page_start > 1) {
      KeyWait(p);
      p.Color(kWhite, kLightBlue);
      BlankAt(p, 23, 1, 79);
      for (int row = 4; row <= 4 + kListRows - 1; ++row) BlankAt(p, row, 2, 78);
    }
    p.Color(kYellow, kBlue);
    for (int i = 0; i < kListPage && page_start + i <= total; ++i) {
      const int data_no = page_start + i;
      if (!ReadStudyRecord(p, file, data_no, record)) return false;
      p.Color(kYellow, kBlue);
      // Entries 0 to 16 fill the left column and 17 to 33 the right: entry 17 is back at row 4, in
      // column 45. Record 35 then opens the second page at row 4, column 5.
      const int row = 4 + i % kListRows;
      const int col = i < kListRows ? 5 : 45;
      p.PrintAt(row, col, Free(data_no));
      p.PrintAt(row, col + 8, Free(record.GroupNo));
      p.PrintAt(row, col + 17, Free(data_no - title.GroupCount));
      p.PrintAt(row, col + 27, Free(record.PairCount));
    }
  }
  return true;
}

// Copies each later record down one place, then writes the last one again with 0 pairs. For x = 2
// of 3 records, record 3 goes to 2 and place 3 is emptied. When x is the last record the loop does
// not run, and the first read supplies the buffer to empty.
Status RemoveSubjectRecord(DataFile& file, int x, int last) {
  CtRecord record;
  Status status = file.Read(x, record);
  for (int r = x; status && r < last; ++r) {
    status = file.Read(r + 1, record);
    if (status) status = file.Write(r, record);
  }
  if (!status) return status;
  record.PairCount = 0;
  return file.Write(last, record);
}

void DeleteSubject(Platform& p, EntrySession& s) {
  p.Cls();
  DrawDoubleFrame(p, 1, 22);
  p.PrintAt(2, 2, "Data No.  Group   Subject  Points(N)");
  p.PrintAt(2, 42, "Data No.  Group   Subject  Points(N)");
  DrawRule(p, 3, 2, 78);
  if (!LoadStudyTitle(p, s)) return;
  StudyTitle& title = s.title;
  DataFile file;
  if (!OpenStudyData(p, s, file, false)) return;
  if (!ListSubjects(p, title, file)) return;
  // A study without subjects has no record to delete: the question would have no answer.
  if (title.SubjectTotal == 0) {
    p.Beep();
    return;
  }
  int x = 0;
  for (;;) {
    p.Color(kLightRed, kBlue);
    const std::optional<int> typed =
        LineWholeNumber(AskLine(p, 23, 5, "Please Input the Data No. to be Deleted: ", 0, 8));
    // Group means are refused as well as numbers past the end: with one group of two subjects,
    // only 2 and 3 are accepted.
    if (typed && *typed > title.GroupCount && *typed <= title.RecordCount()) {
      x = *typed;
      break;
    }
    p.Beep();
    BlankAt(p, 23, 5, 74);
  }
  p.Color(kLightGreen, kBlue);
  BlankAt(p, 23, 1, 79);
  p.PrintAt(23, 1, "Data " + Free(x) + " will be deleted, are you sure (y/n) :");
  if (!IsYesKey(p.WaitKey())) return;
  // Found while the title still counts the subject, as the record numbers match only the old
  // counts.
  const int group = GroupOfRecord(title, x);
  // The file was open just for the list; the same object is used again below for the staged data.
  file.Close();
  StudyChange change(s.base, "delete");
  if (!StageStudyData(p, s, change, file, true, true)) return;
  Status status = CheckRecordsReadable(file, x, title.RecordCount());
  if (status) status = RemoveSubjectRecord(file, x, title.RecordCount());
  if (!status) {
    ShowFailure(p, status.message);
    return;
  }
  // The number of groups is unchanged, so the remaining records keep their group numbers and only
  // this count drops.
  --title.GroupTable[group - 1].SubjectCount;
  title.SubjectTotal = SumSubjectCounts(title);
  if (StageStudyTitle(p, s, change)) CommitStudyChange(p, change, file);
}

}  // namespace

// As the copies come before the menu, they exist even if the user then declines or goes back; a
// failed copy ends the operation here.
void DeleteData(Platform& p, EntrySession& s) {
  ObtainFileNames(p, s);
  if (!MakeBackupCopies(p, s)) return;
  switch (SelectOperation(p, kDeleteMenu)) {
    case 1:
      DeleteGroup(p, s);
      break;
    case 2:
      DeleteSubject(p, s);
      break;
    default:
      break;
  }
}

}  // namespace felk
