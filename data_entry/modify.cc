/*
 * Changes an existing study: either its title items, or one data record chosen by number. The
 * title is edited in memory and then saved. A record is read into s.current, edited in its form,
 * and written through a staged change that is committed only after the write has succeeded.
 */
#include "data_entry/modify.h"

#include "data_entry/ct_form.h"
#include "data_entry/line_input.h"
#include "data_entry/record_entry.h"
#include "data_entry/record_layout.h"
#include "data_entry/screen_parts.h"
#include "data_entry/study_access.h"
#include "data_entry/study_edit.h"
#include "data_entry/title_form.h"
#include "screens/colours.h"

namespace felk {

void ModifyTitleFile(Platform& p, EntrySession& s) {
  ObtainFileNames(p, s);
  if (!LoadStudyTitle(p, s)) return;
  ModifyTitleForm(p, s.title);
  SaveStudyTitle(p, s);
}

void ModifyDataRecord(Platform& p, EntrySession& s) {
  ObtainFileNames(p, s);
  DataFile file;
  if (!OpenStudyData(p, s, file, false)) return;
  if (!LoadStudyTitle(p, s)) return;
  StudyTitle& title = s.title;
  p.Cls();
  DrawFileNameBox(p);
  p.Color(kYellow, kBlue);
  int data_no = 0;
  for (;;) {
    const std::optional<int> typed = LineWholeNumber(AskLine(p, 7, 25, "Data No. =", 34, 20));
    if (!typed) continue;
    // With two records, 0 and 3 beep and are asked again, while text that is no number is asked
    // again without a beep.
    if (*typed >= 1 && *typed <= title.RecordCount()) {
      data_no = *typed;
      break;
    }
    p.Beep();
  }
  CtRecord& record = s.current;
  if (!ReadStudyRecord(p, file, data_no, record)) return;
  int group = record.GroupNo;
  if (group < 1 || group > title.GroupCount) group = GroupOfRecord(title, data_no);
  GroupDesign& design = title.GroupTable[group - 1];
  // SetRecordHeader later copies these values from the title back into the record; without this
  // step the title's values would replace the record's own.
  design.Dose = record.Dose;
  design.InfusionTime = record.InfusionTime;
  design.SubjectCount = record.GroupSubjectCount;
  if (record.RouteCode >= 0 && record.RouteCode <= 2)
    title.RouteName = RouteNameOf(record.RouteCode);
  ModifyCtForm(p, CtFormContext{&title, data_no, group}, record);
  SetRecordHeader(title, group, record);
  file.Close();
  StudyChange change(s.base, "modification");
  if (!StageStudyData(p, s, change, file, true, true)) return;
  const Status status = file.Write(data_no, record);
  if (!status) {
    ShowFailure(p, status.message);
    return;
  }
  CommitStudyChange(p, change, file);
}

}  // namespace felk
