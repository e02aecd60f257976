// The C-T form of one data record: the pairs in two halves, the first half rounded up on the
// left.
#pragma once

#include "data_entry/form_modify.h"
#include "study_files/data_file.h"
#include "study_files/title_file.h"

namespace felk {

// What the form shows beside the pairs.
struct CtFormContext {
  const StudyTitle* title = nullptr;
  int data_no = 0;
  int group_no = 0;
};

// Pairs in the left half: the whole part of PairCount / 2 + 0.5.
int LeftHalfPairs(int pair_count);
// Rows and typing columns of t(k) and c(k).
int PairRow(int pair_count, int k);
int TimeTypingCol(int pair_count, int k);
int ConcTypingCol(int pair_count, int k);

void DrawCtForm(Platform& p, const CtFormContext& context, const CtRecord& record);
// `count_from`..`count_to`: the columns of row 3 read as the number of pairs.
FormRules CtFormRules(Platform& p, const CtFormContext& context, CtRecord& record,
                      int count_from = 28, int count_to = 32);
void ModifyCtForm(Platform& p, const CtFormContext& context, CtRecord& record);

}  // namespace felk
