/*
 * Compares fits with different compartment counts by an F test and prints the outcome. Enter
 * collects the sums of squares and degrees of freedom, ComputeFTest turns them into text cells,
 * and PrintFTestTable only lays those cells out, so the three must run in that order.
 */
#include "output/f_test_table.h"

#include "codes/study_codes.h"
#include "engine/f_distribution.h"
#include "pk/output_names.h"
#include "output/screen_parts.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

// c1 is the smaller model, c2 the larger. Weight code 1 writes its F value to row 3 and its P
// class to row 4.
void Compare(FTestTables& t, int w, int c1, int c2, int column) {
  const int df1 = t.ResidualDf[c1] - t.ResidualDf[c2];
  const int df2 = t.ResidualDf[c2];
  if (df1 <= 0 || df2 <= 0) {
    t.Cells[2 * w + 1][column] = "df <= 0";
    return;
  }
  const float d = t.WssTable[c2][w] / static_cast<float>(df2);
  // A larger model without residual variance gives no F value.
  if (d == 0) return;
  const float f = ((t.WssTable[c1][w] - t.WssTable[c2][w]) / static_cast<float>(df1)) / d;
  t.Cells[2 * w + 1][column] = NumberText(f);
  t.Cells[2 * w + 2][column] = PValueClass(FUpperTailProbability(f, df1, df2));
}

}  // namespace

void FTestTables::ClearWss() {
  WssTable = {};
  ResidualDf = {};
}

// Degrees of freedom are kept per compartment count, not per weight, so the last fit entered sets
// them for all three weights.
void FTestTables::Enter(const ResultsRecord& record, int observation_count) {
  const int c = record.CompartmentCount;
  const int w = record.WeightCode;
  if (c < 1 || c > 3 || w < 0 || w > 2) return;
  WssTable[c][w] = record.Wss;
  ResidualDf[c] = observation_count - record.ParamCount;
}

std::string PValueClass(float p) {
  // The limits are inclusive and the stricter tests overwrite the wider ones: 0.01 ends as "
  // P<0.01".
  std::string cell = p <= 0.05f ? " P<0.05" : " P>0.05";
  if (p <= 0.01f) cell = " P<0.01";
  if (p <= 0.001f) cell = " P<0.001";
  return cell;
}

void ComputeFTest(FTestTables& t, int route_code) {
  for (auto& row : t.Cells) row.fill(" ");
  for (int w = 0; w <= 2; ++w) {
    const bool has1 = t.WssTable[1][w] != 0;
    const bool has2 = t.WssTable[2][w] != 0;
    const bool has3 = t.WssTable[3][w] != 0;
    if (has1 && has2) Compare(t, w, 1, 2, 1);
    if (route_code == kIntravenous) {
      // The comparison of 1 and 3 also requires the two-compartment fit.
      if (has1 && has2 && has3) Compare(t, w, 1, 3, 2);
      if (has2 && has3) Compare(t, w, 2, 3, 3);
    }
  }
}

void PrintFTestTable(Platform& platform, const FTestTables& t, int group, int fits_per_group,
                     int route_code) {
  Printer& lp = platform.Lp();
  PrintFiveBlankLines(platform);
  lp.Tab(13);
  lp.PrintLine("F TEST    BETWEEN MODELS FOR MEAN (" + FreeNumber(float(group)) + ")");
  // Six fits per group give 52 dashes, nine give 79.
  const int dashes = 9 * fits_per_group - 2;
  PrintDashes(platform, dashes);
  if (route_code != kIntravenous) {
    lp.PrintLine("                       Between 1 and 2 compartment");
  } else {
    lp.PrintLine("                                  Between  Compartments");
    lp.Tab(30);
    lp.PrintLine("1 and 2            1 and 3             2 and 3");
  }
  PrintDashes(platform, dashes);
  for (int row = 1; row <= 6; ++row) {
    const int w = (row - 1) / 2;
    lp.Print(row % 2 == 1 ? "F value (Weight " + WeightName(w).substr(0, 5) + ")"
                          : "         P value");
    for (int k = 1; k <= 3; ++k) {
      // The cells start at columns 30, 48 and 66.
      lp.Tab(18 * k + 12);
      lp.Print(PictureString(14, t.Cells[row][k].substr(0, 13)));
    }
    lp.EndLine();
  }
  PrintDashes(platform, dashes);
  lp.PrintLine();
  lp.PrintLine();
}

}  // namespace felk
