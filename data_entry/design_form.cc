/*
 * Draws the table of dosage groups and takes the user's entries into the StudyTitle.
 * EnterDesignForm first asks for the fields of the new groups one by one, then hands the same
 * rules to ModifyForm for free editing. Both paths judge a value with RefusalOf, and a refused
 * value never reaches the title.
 */
#include "data_entry/design_form.h"

#include <memory>
#include <string>

#include "codes/study_codes.h"
#include "data_entry/screen_parts.h"
#include "screens/colours.h"
#include "study_files/number_text.h"

namespace felk {

namespace {

enum DesignField { kSubjects = 0, kDose = 1, kInfusionTime = 2 };
// Typing starts one column to the right of where DrawDesignForm prints the values (26, 48 and 60).
constexpr int kSubjectCol = 27, kDoseCol = 49, kInfusionCol = 61;
constexpr int kMaxSubjectsShown = 999;  // the field holds three digits

int GroupRow(int group) { return group + 7; }

// A group without subjects or a dose of 0 makes every clearance and volume of the study 0 or
// infinite; letters and an empty field read as 0 as well. Such a value is refused on the
// form's message line, row 24, and asked again.
constexpr const char* kNoSubjects = "A group needs 1 subject or more: type the number again";
constexpr const char* kNoDose = "The dose must be a number above 0: type it again";

// Returns the message to show, or null when the value is accepted. Infusion times are never
// refused, so an empty one is stored as 0.
const char* RefusalOf(int kind, const std::string& text) {
  if (kind == kSubjects && FieldCount(text, kMaxSubjectsShown) < 1) return kNoSubjects;
  if (kind == kDose && !(FieldNumber(text) > 0)) return kNoDose;
  return nullptr;
}

void ShowRefusal(Platform& p, const char* message) {
  p.Beep();
  p.Color(kYellow, kBlack);
  BlankAt(p, 24, 1, 79);
  p.PrintAt(24, 1, message);
}

// Field entry until the field holds a value the form takes.
std::string EnterAccepted(Platform& p, const FormRules& rules, int row, int col, int kind) {
  for (;;) {
    p.Color(kWhite, kLightBlue);
    const std::string text = EnterField(p, rules, row, col);
    const char* refusal = RefusalOf(kind, text);
    if (!refusal) return text;
    // Drawing must come before the message, because DrawDesignForm clears the whole screen.
    rules.draw();  // the field shows its stored value again
    ShowRefusal(p, refusal);
  }
}

}  // namespace

void DrawDesignForm(Platform& p, const StudyTitle& title) {
  p.Cls();
  DrawDoubleFrame(p, 1, 22);
  PrintIn(p, 13, 1, 2, 30, "DATA  STRUCTURE ");
  p.Color(kWhite, kLightBlue);
  DrawRule(p, 4, 2, 78);
  p.PrintAt(5, 12, "Group");
  p.PrintAt(5, 26, "No. of Subjects");
  p.PrintAt(5, 48, "Dose");
  p.PrintAt(5, 60, "Infusion Time");
  DrawRule(p, 6, 2, 78);
  for (int g = 1; g <= title.GroupCount; ++g) {
    const GroupDesign& group = title.GroupTable[g - 1];
    const int row = GroupRow(g);
    p.PrintAt(row, 12, FreeNumber(static_cast<float>(g)));
    p.PrintAt(row, 26, FreeNumber(static_cast<float>(group.SubjectCount)));
    p.PrintAt(row, 48, FreeNumber(group.Dose));
    if (group.InfusionTime > 0) p.PrintAt(row, 60, FreeNumber(group.InfusionTime));
  }
  DrawRule(p, title.GroupCount + 9, 2, 78);
}

// The rules hold references to p and title, so both must outlive them. Edits go straight into
// title.
FormRules DesignFormRules(Platform& p, StudyTitle& title) {
  FormRules rules;
  rules.keys = KeySet::kNumeric;
  rules.fields = [&title](int row, int col) -> std::optional<FieldSpan> {
    // Inverse of GroupRow: row 8 is group 1, and rows outside the listed groups have no field.
    const int group = row - 7;
    if (group < 1 || group > title.GroupCount) return std::nullopt;
    // Any column of a group's row leads to a field: up to 39 the subjects, 40 to 60 the dose, from
    // 61 the infusion time. The spans give the columns actually read.
    if (col < 40) return FieldSpan{kSubjects, group, 27, 29};
    if (col > 60) return FieldSpan{kInfusionTime, group, 61, 72};
    return FieldSpan{kDose, group, 49, 56};
  };
  // Shared by the draw and store functions, so it stays one cell even when the rules are copied.
  auto refusal = std::make_shared<const char*>(nullptr);  // shown once the form is drawn again
  rules.draw = [&p, &title, refusal] {
    p.Color(kWhite, kLightBlue);
    DrawDesignForm(p, title);
    if (*refusal) ShowRefusal(p, *refusal);
    *refusal = nullptr;
    p.Color(kWhite, kLightBlue);
  };
  rules.store = [&title, refusal](const EditOutcome& out) {
    // The assignment is intended: the message is kept for the next draw, which shows it once and
    // clears it.
    if ((*refusal = RefusalOf(out.field.kind, out.text))) return true;  // the old value stays
    GroupDesign& group = title.GroupTable[out.field.index - 1];
    switch (out.field.kind) {
      case kSubjects:
        group.SubjectCount = FieldCount(out.text, kMaxSubjectsShown);
        break;
      case kDose:
        group.Dose = FieldNumber(out.text);
        break;
      default:
        group.InfusionTime = FieldNumber(out.text);
        break;
    }
    return false;
  };
  // The row just below the last group: with 3 groups in rows 8 to 10 it is 11, and the closing
  // rule is on 12.
  rules.redraw_row = [&title] { return title.GroupCount + 8; };
  return rules;
}

void EnterDesignForm(Platform& p, StudyTitle& title, int first_group) {
  FormRules rules = DesignFormRules(p, title);
  // The original store is kept because the replacement calls it for whatever it does not block.
  // Doses and infusion times of earlier groups therefore remain editable; only their subject
  // counts are locked.
  const auto store = rules.store;
  rules.store = [&p, store, first_group](const EditOutcome& out) {
    if (out.field.kind != kSubjects || out.field.index >= first_group) return store(out);
    p.Beep();
    return true;
  };
  rules.draw();
  for (int g = first_group; g <= title.GroupCount; ++g) {
    GroupDesign& group = title.GroupTable[g - 1];
    group.SubjectCount = FieldCount(EnterAccepted(p, rules, GroupRow(g), kSubjectCol, kSubjects),
                                    kMaxSubjectsShown);
    group.Dose = FieldNumber(EnterAccepted(p, rules, GroupRow(g), kDoseCol, kDose));
    if (title.RouteCode == kInfusion) {
      p.Color(kWhite, kLightBlue);
      group.InfusionTime = FieldNumber(EnterField(p, rules, GroupRow(g), kInfusionCol));
    } else {
      group.InfusionTime = 0;
    }
  }
  ModifyForm(p, rules);
  // ModifyForm lets an infusion time be typed on any route, so the times are cleared again once
  // editing ends.
  ClearInfusionTimesOffRoute(title);
}

void ClearInfusionTimesOffRoute(StudyTitle& title) {
  if (title.RouteCode == kInfusion) return;
  // Covers the whole table and does not stop at GroupCount.
  for (GroupDesign& group : title.GroupTable) group.InfusionTime = 0;
}

}  // namespace felk
