/*
 * Draws the form of one data record and turns screen positions into its fields for editing. The
 * pair count decides the whole layout: pairs fill the left half from the top, then the right half.
 * DrawCtForm and the field lookup in CtFormRules each work out that layout from the current count,
 * so their rows and columns must be changed together.
 */
#include "data_entry/ct_form.h"

#include <algorithm>
#include <string>

#include "data_entry/screen_parts.h"
#include "screens/colours.h"
#include "study_files/number_text.h"

namespace felk {

namespace {

// The kind of a field: the lookup puts it in a FieldSpan, and store reads it back to know which
// value was typed.
enum CtField { kCount = 0, kTime = 1, kConc = 2 };
constexpr int kFirstPairRow = 7;

std::string Free(int value) { return FreeNumber(static_cast<float>(value)); }

}  // namespace

int LeftHalfPairs(int pair_count) { return (pair_count + 1) / 2; }

// Both halves start at row 7. With 5 pairs the left half holds 3, so pair 4 is at 6 + 4 - 3 = 7,
// beside pair 1.
int PairRow(int pair_count, int k) {
  const int h = LeftHalfPairs(pair_count);
  return k <= h ? 6 + k : 6 + k - h;
}
int TimeTypingCol(int pair_count, int k) { return k <= LeftHalfPairs(pair_count) ? 16 : 56; }
int ConcTypingCol(int pair_count, int k) { return k <= LeftHalfPairs(pair_count) ? 26 : 66; }

void DrawCtForm(Platform& p, const CtFormContext& context, const CtRecord& record) {
  const StudyTitle& title = *context.title;
  const int g = context.group_no;
  // A group number outside the table shows a dose of 0 instead of reading past the array.
  const float dose = g >= 1 && g <= kMaxGroups ? title.GroupTable[g - 1].Dose : 0.0f;
  p.Color(kYellow, kBlue);
  p.Cls();
  p.PrintAt(1, 1, "Route of Administration:" + title.RouteName);
  p.PrintAt(1, 50, "Data No. :" + Free(context.data_no));
  p.PrintAt(2, 1, "Dose : " + FreeNumber(dose) + title.TitleItems[10].value);
  // Records up to GroupCount are group means; the subjects follow, numbered from 1. With 2 groups,
  // record 3 is subject 1.
  if (context.data_no <= title.GroupCount) {
    p.PrintAt(2, 50, "Mean :" + Free(context.data_no));
  } else {
    p.PrintAt(2, 50, "Subject No.:" + Free(context.data_no - title.GroupCount));
  }
  p.PrintAt(3, 1, "Number of Data Pairs :     " + Free(record.PairCount));
  p.PrintAt(3, 50, "Group:" + Free(g));

  p.Color(kWhite, kLightBlue);
  p.PrintAt(5, 2, " No.         Time       Conc.          No.          Time       Conc.");
  DrawRule(p, 6, 1, 79);
  // Limits the rows drawn and the array reads below, even when the record carries a count out of
  // range.
  const int n = std::clamp(record.PairCount, 0, kMaxPairs);
  const int h = LeftHalfPairs(n);
  for (int k = 1; k <= n; ++k) {
    const int row = PairRow(n, k);
    const bool left = k <= h;
    p.PrintAt(row, left ? 3 : 40, Free(k));
    p.PrintAt(row, left ? 15 : 55, FreeNumber(record.Times[k - 1]));
    p.PrintAt(row, left ? 25 : 65, FreeNumber(record.Concentrations[k - 1]));
  }
  DrawRule(p, h + 7, 1, 79);
  DrawDoubleFrame(p, 4, 22);
}

FormRules CtFormRules(Platform& p, const CtFormContext& context, CtRecord& record, int count_from,
                      int count_to) {
  // The functions set below outlive this call. They hold p and record by reference and a copy of
  // context with its title pointer, so all three objects must exist as long as the rules are used.
  FormRules rules;
  rules.keys = KeySet::kNumeric;
  rules.fields = [&record, count_from, count_to](int row, int col) -> std::optional<FieldSpan> {
    if (row == 3) return FieldSpan{kCount, 0, count_from, count_to};
    const int n = record.PairCount;
    const int h = LeftHalfPairs(n);
    // With a count of 0, h is 0 and no row below the heading can be edited.
    if (row < kFirstPairRow || row >= kFirstPairRow + h) return std::nullopt;
    const int left = row - 6;
    const int right = left + h;
    if (col <= 24) return FieldSpan{kTime, left, 15, 24};
    if (col <= 39) return FieldSpan{kConc, left, 25, 38};
    // Columns 40 to 49 belong to no field. An odd count leaves the last right place empty: with 5
    // pairs, row 9 has pair 3 on the left, and the right number 6 exceeds 5.
    if (col <= 49 || right > n) return std::nullopt;
    if (col <= 65) return FieldSpan{kTime, right, 50, 64};
    return FieldSpan{kConc, right, 66, 75};
  };
  rules.draw = [&p, context, &record] { DrawCtForm(p, context, record); };
  rules.store = [&p, &record](const EditOutcome& out) {
    const int k = out.field.index;
    switch (out.field.kind) {
      case kCount: {
        // The stored count always stays within 1 to 30.
        const int count = FieldCount(out.text, kMaxPairs + 1);
        if (count < 1 || count > kMaxPairs) {
          p.Beep();
        } else {
          record.PairCount = count;
        }
        // A new count moves pairs between the halves, unlike a new time or concentration, so only
        // this case returns true.
        return true;
      }
      case kTime:
        record.Times[k - 1] = FieldNumber(out.text);
        return false;
      default:
        record.Concentrations[k - 1] = FieldNumber(out.text);
        return false;
    }
  };
  // The row of the closing rule in DrawCtForm, worked out at each call because the count may have
  // changed.
  rules.redraw_row = [&record] { return LeftHalfPairs(record.PairCount) + 7; };
  return rules;
}

void ModifyCtForm(Platform& p, const CtFormContext& context, CtRecord& record) {
  ModifyForm(p, CtFormRules(p, context, record));
}

}  // namespace felk
