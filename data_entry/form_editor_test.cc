// The form editor on the forms themselves: typing over the screen, the value read back at
// Enter, the arrows and key sets, and the command-line question.
#include "data_entry/form_editor.h"

#include <gtest/gtest.h>

#include "data_entry/ct_form.h"
#include "data_entry/form_modify.h"
#include "data_entry/test_support.h"
#include "data_entry/title_form.h"

namespace felk {
namespace {

using entry_test::BeepCount;
using entry_test::kDown;
using entry_test::kLeft;
using entry_test::kRight;
using entry_test::kUp;
using entry_test::Repeat;
using entry_test::ScreenText;

// From the command line (23, 40) to the first pair row's time column (7, 16).
const std::string kToFirstTime = Repeat(kUp, 16) + Repeat(kLeft, 24);

CtRecord OnePair(float t, float c) {
  CtRecord record;
  record.PairCount = 1;
  record.Times[0] = t;
  record.Concentrations[0] = c;
  return record;
}

StudyTitle OneGroupTitle() {
  StudyTitle title = BlankStudyTitle();
  title.GroupCount = 1;
  title.RouteName = RouteNameOf(0);
  return title;
}

TEST(FormEditor, TimeTypedOverTheScreenIsReadBackAtEnter) {
  struct Case {
    const char* keys;
    float expected;
  } cases[] = {
      {"5\r", 52.5f},     // the digits not typed over stay and are read
      {"5   \r", 5.0f},   // blanks over the rest
      {"\r", 12.5f},      // Enter without typing takes what the field shows
      {"1 3\r", 135.0f},  // " 1 35": blanks are skipped wherever they stand
      {"..\r", 0.0f},     // no digits before the second point stops the reading
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const StudyTitle title = OneGroupTitle();
    CtRecord record = OnePair(12.5f, 3);
    float read = -1;
    RunScripted(
        [&](Platform& p) {
          const CtFormContext context{&title, 1, 1};
          const FormRules rules = CtFormRules(p, context, record);
          rules.draw();
          read = FieldNumber(EnterField(p, rules, 7, 16));
          return 0;
        },
        "felkin", c.keys);
    EXPECT_FLOAT_EQ(read, c.expected);
  }
}

TEST(FormEditor, TitleValueEndsAtTwoBlanks) {
  const std::string full(36, 'x');
  struct Case {
    std::string keys, expected;
  } cases[] = {
      {"Two words\r", "Two words "}, {"Two  words\r", "Two "}, {"\r", ""}, {" \r", ""},
      {full + "\r", full},  // no blank to end it: all 36 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    StudyTitle title = BlankStudyTitle();
    std::string value = "unset";
    RunScripted(
        [&](Platform& p) {
          const FormRules rules = TitleFormRules(p, title);
          rules.draw();
          value = TitleValueFromScreen(EnterField(p, rules, 6, 40));
          return 0;
        },
        "felkin", c.keys);
    EXPECT_EQ(value, c.expected);
  }
}

// Runs the C-T form of `record` in modify mode with `keys`.
ScriptRun ModifyRecord(CtRecord& record, const std::string& keys) {
  const StudyTitle title = OneGroupTitle();
  return RunScripted(
      [&](Platform& p) {
        ModifyCtForm(p, CtFormContext{&title, 1, 1}, record);
        return 0;
      },
      "felkin", keys);
}

TEST(FormEditor, EnterInTheMiddleColumnsChangesNothing) {
  CtRecord record = OnePair(12.5f, 3);
  record.PairCount = 2;
  record.Times[1] = 20;
  record.Concentrations[1] = 1;
  const CtRecord before = record;
  // Row 7, column 45: type over it and press Enter, then confirm.
  const ScriptRun run =
      ModifyRecord(record, Repeat(kUp, 16) + Repeat(kRight, 5) + "9\r" + Repeat(kDown, 15) + "\ry");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(record.PairCount, before.PairCount);
  EXPECT_EQ(record.Times, before.Times);
  EXPECT_EQ(record.Concentrations, before.Concentrations);
  EXPECT_EQ(BeepCount(run), 0);
}

TEST(FormEditor, AnswerOtherThanYesBeepsRedrawsAndKeepsValues) {
  CtRecord record = OnePair(12.5f, 3);
  const ScriptRun run =
      ModifyRecord(record, kToFirstTime + "7\r" + Repeat(kDown, 15) + "\rn" + "\ry");
  EXPECT_EQ(run.status, 0);
  EXPECT_FLOAT_EQ(record.Times[0], 72.5f);
  EXPECT_EQ(BeepCount(run), 1);
  // The redraw shows the value in the free number format and the help line again.
  EXPECT_EQ(ScreenText(run, 7, 2, 20), "  1           72.5 ");
  EXPECT_EQ(run.FinalRow(23),
            "MODIFY: key ↑,↓,→,← to move CURSOR               Are You Sure (y/n)");
}

TEST(FormEditor, ArrowLimitsAndKeySetsBeep) {
  CtRecord record = OnePair(12.5f, 3);
  const std::string keys = kLeft                    // only the up arrow works on the command line
                           + "a"                    // no typing on the command line
                           + Repeat(kUp, 21) + kUp  // row 2 is the top
                           + "x"                    // not in the numeric set
                           + "\x1b[Z"               // an extended key without meaning
                           + Repeat(kRight, 38) + kRight  // column 78 is the right limit
                           + "5"                          // typing never passes column 78
                           + Repeat(kDown, 21) + "\ry";
  const ScriptRun run = ModifyRecord(record, keys);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(BeepCount(run), 7);
  EXPECT_EQ(ScreenText(run, 2, 78, 78), " ");
  EXPECT_FLOAT_EQ(record.Times[0], 12.5f);
}

TEST(FormEditor, PairCountInModifyModeStaysWithinOneToThirty) {
  struct Case {
    const char* typed;
    int expected;
    int beeps;
  } cases[] = {{"40", 1, 1}, {"0", 1, 1}, {"3", 3, 0}, {"30", 30, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CtRecord record = OnePair(12.5f, 3);
    // Row 3, column 29: the count shown after "Number of Data Pairs :     ".
    const ScriptRun run =
        ModifyRecord(record, Repeat(kUp, 20) + Repeat(kLeft, 11) + c.typed + "\r" + "\ry");
    EXPECT_EQ(record.PairCount, c.expected);
    EXPECT_EQ(BeepCount(run), c.beeps);
  }
}

TEST(CtForm, SevenPairsInTwoHalves) {
  EXPECT_EQ(LeftHalfPairs(7), 4);
  EXPECT_EQ(LeftHalfPairs(1), 1);
  EXPECT_EQ(LeftHalfPairs(0), 0);
  EXPECT_EQ(PairRow(7, 4), 10);
  EXPECT_EQ(PairRow(7, 5), 7);
  EXPECT_EQ(PairRow(7, 7), 9);
  CtRecord record;
  record.PairCount = 7;
  for (int k = 1; k <= 7; ++k) record.Times[k - 1] = static_cast<float>(k);
  const ScriptRun run = ModifyRecord(record, "\ry");
  EXPECT_EQ(ScreenText(run, 10, 2, 20), "  4           4    ");
  EXPECT_EQ(ScreenText(run, 9, 40, 79), " 7              7         0             ");
  EXPECT_EQ(run.FinalRow(11), "║" + Repeat("─", 78) + "║");
}

}  // namespace
}  // namespace felk
