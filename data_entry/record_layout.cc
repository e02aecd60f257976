/*
 * Works out record positions from the group sizes held in the title, with nothing cached.
 */
#include "data_entry/record_layout.h"

namespace felk {

int CumulativeSubjects(const StudyTitle& title, int group) {
  int total = 0;
  for (int g = 1; g <= group && g <= title.GroupCount; ++g) {
    total += title.GroupTable[g - 1].SubjectCount;
  }
  return total;
}

int GroupOfRecord(const StudyTitle& title, int record_no) {
  if (record_no < 1) return 0;
  if (record_no <= title.GroupCount) return record_no;
  // With groups of 3 and 4 subjects, record 6 is subject 4 overall: C(1) = 3 falls short, C(2) = 7
  // reaches it, giving group 2.
  const int subject = record_no - title.GroupCount;
  for (int g = 1; g <= title.GroupCount; ++g) {
    if (subject <= CumulativeSubjects(title, g)) return g;
  }
  return 0;
}

int SumSubjectCounts(const StudyTitle& title) {
  return CumulativeSubjects(title, title.GroupCount);
}

}  // namespace felk
