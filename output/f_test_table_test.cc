/*
 * Tests the F test from its probability function up to the printed text, and the choice of a
 * record that builds on its P classes. The records are made in memory by Fit and entered directly,
 * so no study files are needed. Only the layout test goes through a scripted console, whose
 * printer output is compared as a whole.
 */
#include "output/f_test_table.h"

#include <gtest/gtest.h>

#include "engine/f_distribution.h"
#include "output/simplified_choice.h"
#include "testing/test_console.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

// Sets the four values that Enter reads, plus a record number; the other fields keep their
// defaults.
ResultsRecord Fit(int compartments, int weight, int params, float wss) {
  ResultsRecord rec;
  rec.RecordNo = 1;
  rec.CompartmentCount = compartments;
  rec.WeightCode = weight;
  rec.ParamCount = params;
  rec.Wss = wss;
  return rec;
}

TEST(FTestTableTest, UpperTailProbabilityExamples) {
  struct Case {
    float f;
    int df1, df2;
    float p;
  };
  // For df1 = 2 the probability has the closed form (1 + 2f / df2)^(-df2 / 2), which gives 2.5^-4
  // = 0.0256 for the first case and 1.5^-2 = 4/9 for the third.
  const Case cases[] = {
      {6, 2, 8, 0.0256f}, {1, 2, 2, 0.5f}, {1, 2, 4, 4.0f / 9}, {1, 4, 3, 0.5210f}, {4, 4, 9, 0.0391f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    EXPECT_NEAR(FUpperTailProbability(c.f, c.df1, c.df2), c.p, 1e-4f);
  }
}

TEST(FTestTableTest, PValueClasses) {
  // The limits 0.05, 0.01 and 0.001 themselves belong to the stricter class.
  const std::pair<float, const char*> cases[] = {
      {0.5f, " P>0.05"}, {0.0501f, " P>0.05"}, {0.05f, " P<0.05"}, {0.0256f, " P<0.05"},
      {0.01f, " P<0.01"}, {0.002f, " P<0.01"}, {0.001f, " P<0.001"}, {0, " P<0.001"}};
  for (const auto& [p, cell] : cases) EXPECT_EQ(PValueClass(p), cell) << p;
}

TEST(FTestTableTest, ComparesOneAndTwoCompartments) {
  FTestTables t;
  // Residual degrees of freedom are 12 - 2 = 10 and 12 - 4 = 8, so F = ((10 - 4) / 2) / (4 / 8) =
  // 6.
  t.Enter(Fit(1, 0, 2, 10), 12);
  t.Enter(Fit(2, 0, 4, 4), 12);
  ComputeFTest(t, 0);
  EXPECT_EQ(t.Cells[1][1], " 6");
  EXPECT_EQ(t.Cells[2][1], " P<0.05");
  // No three-compartment fit and no other weight: blanks.
  EXPECT_EQ(t.Cells[1][2], " ");
  EXPECT_EQ(t.Cells[1][3], " ");
  EXPECT_EQ(t.Cells[3][1], " ");
}

TEST(FTestTableTest, MissingFitsNoDegreesOfFreedomAndZeroVariance) {
  FTestTables t;
  t.Enter(Fit(1, 1, 3, 10), 5);
  t.Enter(Fit(2, 1, 5, 4), 5);   // df2 = 0
  t.Enter(Fit(1, 2, 3, 10), 5);  // weight 1/C/C: no two-compartment fit
  ResultsRecord never_written;   // compartment count 0 stays out of the table
  t.Enter(never_written, 5);
  ComputeFTest(t, 2);
  EXPECT_EQ(t.Cells[3][1], "df <= 0");
  EXPECT_EQ(t.Cells[4][1], " ");
  EXPECT_EQ(t.Cells[5][1], " ");

  FTestTables perfect;
  perfect.Enter(Fit(1, 0, 2, 10), 12);
  perfect.Enter(Fit(2, 0, 4, 1e-30f), 12);
  // Written directly to the table: the value is not 0, so the fit counts as present, but divided
  // by 8 degrees of freedom it becomes 0 and the cell stays blank.
  perfect.WssTable[2][0] = 1e-45f;  // a residual variance that rounds to 0
  ComputeFTest(perfect, 2);
  EXPECT_EQ(perfect.Cells[1][1], " ");
}

TEST(FTestTableTest, IntravenousFillsAllThreeColumnsOthersOnlyTheFirst) {
  for (int route : {0, 1, 2}) {
    FTestTables t;
    t.Enter(Fit(1, 0, 2, 10), 12);
    t.Enter(Fit(2, 0, 4, 4), 12);
    // With 10, 8 and 6 degrees of freedom every pair can be compared, so a blank cell can only
    // come from the route.
    t.Enter(Fit(3, 0, 6, 3), 12);
    ComputeFTest(t, route);
    EXPECT_NE(t.Cells[1][1], " ");
    EXPECT_EQ(t.Cells[1][2] != " ", route == 0) << route;
    EXPECT_EQ(t.Cells[1][3] != " ", route == 0) << route;
  }
}

// A row of the table: the three cells are string pictures of 14 characters from column 30.
std::string Padded(const std::string& text) {
  // The text must not exceed 79 characters, or the unsigned subtraction wraps round. The last cell
  // covers columns 66 to 79.
  return text + std::string(79 - text.size(), ' ') + "\n";
}

TEST(FTestTableTest, PrintedTable) {
  FTestTables t;
  t.Enter(Fit(1, 0, 2, 10), 12);
  t.Enter(Fit(2, 0, 4, 4), 12);
  ComputeFTest(t, 2);
  const ScriptRun run = RunScripted(
      [&](Platform& p) {
        PrintFTestTable(p, t, 1, 6, 2);
        return 0;
      },
      "felkout", "");
  const std::string expected =
      " \n \n \n \n \n"
      "            F TEST    BETWEEN MODELS FOR MEAN ( 1 )\n" +
      std::string(52, '-') + "\n" +
      "                       Between 1 and 2 compartment\n" + std::string(52, '-') + "\n" +
      Padded("F value (Weight   1  )        6") + Padded("         P value              P<0.05") +
      Padded("F value (Weight  1/C )") + Padded("         P value") +
      Padded("F value (Weight 1/C/C)") + Padded("         P value") +
      std::string(52, '-') + "\n\n\n";
  EXPECT_EQ(run.printer, expected);
}

TEST(SimplifiedChoiceTest, RecordChosenByTheFTest) {
  struct Case {
    int fits_per_group, weight;
    const char* c12;
    const char* c23;
    int record;
  };
  // Weights count from 1 here and records run through the compartment counts within each weight:
  // with 9 fits, weight 2 and three compartments is record 3 + 3 = 6. The result is 0 where a P
  // class needed for the choice is blank.
  const Case cases[] = {
      {3, 2, " ", " ", 2},
      {6, 2, " P<0.01", " ", 4},
      {6, 2, " P>0.05", " ", 3},
      {6, 1, " P<0.001", " ", 2},
      {6, 3, " ", " ", 0},
      {9, 1, " P<0.05", " P>0.05", 2},
      {9, 2, " P<0.05", " P<0.01", 6},
      {9, 3, " P>0.05", " ", 7},
      {9, 1, " P<0.05", " ", 0},
  };
  for (const Case& c : cases) {
    FTestTables t;
    for (auto& row : t.Cells) row.fill(" ");
    // Row 2 x weight is the P row of that weight, as its number is one above the weight code.
    t.Cells[2 * c.weight][1] = c.c12;
    t.Cells[2 * c.weight][3] = c.c23;
    EXPECT_EQ(ChooseSimplifiedRecord(t, c.weight, c.fits_per_group), c.record)
        << c.fits_per_group << " " << c.weight << " " << c.c12;
  }
}

}  // namespace
}  // namespace felk
