// Entering one C-T record: the number of pairs, then each time and concentration, then the
// C-T form in modify mode; the record is written when confirmed.
#pragma once

#include "platform/platform.h"
#include "platform/status.h"
#include "study_files/data_file.h"
#include "study_files/title_file.h"

namespace felk {

// Header fields from group `group` of the title: GroupNo, Dose, InfusionTime, the group's
// SubjectCount and the study's RouteCode.
void SetRecordHeader(const StudyTitle& title, int group, CtRecord& record);

// Record `data_no` of group `group`, starting from the values in `record` (the previous
// record's count and times); written to `file` at the end.
Status EnterCtRecord(Platform& p, const StudyTitle& title, int data_no, int group, CtRecord& record,
                     DataFile& file);

}  // namespace felk
