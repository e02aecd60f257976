/*
 * Takes one record from the keyboard in order: the count of pairs, the pairs one by one, then a
 * pass in modify mode. The header is filled from the title just before writing, since the record
 * object may still carry the values of an earlier entry.
 */
#include "data_entry/record_entry.h"

#include "data_entry/ct_form.h"
#include "data_entry/form_editor.h"
#include "data_entry/screen_parts.h"

namespace felk {

void SetRecordHeader(const StudyTitle& title, int group, CtRecord& record) {
  const GroupDesign& design = title.GroupTable[group - 1];
  record.GroupNo = group;
  record.Dose = design.Dose;
  record.InfusionTime = design.InfusionTime;
  record.GroupSubjectCount = design.SubjectCount;
  record.RouteCode = title.RouteCode;
}

Status EnterCtRecord(Platform& p, const StudyTitle& title, int data_no, int group, CtRecord& record,
                     DataFile& file) {
  const CtFormContext context{&title, data_no, group};
  FormRules rules = CtFormRules(p, context, record, 27, 37);
  rules.draw();
  for (;;) {
    PrintIn(p, 10, 1, 3, 1, "Number of Data Pairs   :      ");
    const int count = FieldCount(EnterField(p, rules, 3, 27), kMaxPairs + 1);
    if (count >= 1 && count <= kMaxPairs) {
      record.PairCount = count;
      break;
    }
    if (count == 0) p.Beep();
  }
  // The count is settled: row 3 no longer changes it while the pairs are typed.
  const auto store_pair = rules.store;
  // The old handler is copied into store_pair first; calling rules.store from inside its own
  // replacement would call itself without end.
  rules.store = [&p, store_pair](const EditOutcome& out) {
    if (out.row != 3) return store_pair(out);
    p.Beep();
    return true;
  };
  rules.draw();
  const int n = record.PairCount;
  for (int k = 1; k <= n; ++k) {
    // A pair's place depends on the total: with two pairs, pair 2 is on the right half of row 7;
    // with three, pair 3 is there.
    const int row = PairRow(n, k);
    record.Times[k - 1] = FieldNumber(EnterField(p, rules, row, TimeTypingCol(n, k)));
    record.Concentrations[k - 1] = FieldNumber(EnterField(p, rules, row, ConcTypingCol(n, k)));
  }
  ModifyCtForm(p, context, record);
  SetRecordHeader(title, group, record);
  return file.Write(data_no, record);
}

}  // namespace felk
