/*
 * Turns the current record's observed and calculated concentrations into text cells and lays them
 * out as a table on the screen or on the printer. ComparisonRows does all the arithmetic and
 * number formatting in one pass along the curve; ShowComparison and PrintComparison only place the
 * finished strings, so both tables show the same figures. The screen table stops after thirteen
 * points and waits for the user, while the printer table runs through without a break. A record
 * must have been selected in the study beforehand.
 */
#include "output/comparison.h"

#include <cmath>

#include "output/menu_actions.h"
#include "pk/output_names.h"
#include "pk/record_curve.h"
#include "output/screen_parts.h"
#include "screens/colours.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

constexpr const char* kComparisonHeading =
    "COMPARISON BETWEEN OBSERVED AND CALCULATED CONCENTRATIONS";
// Thirteen points fill screen rows 9 to 21, the same rows that ShowComparison blanks between
// pages; the two have to change together.
constexpr int kPointsPerScreen = 13;

// An undefined calculated value is NaN, and NaN carries through the subtraction and the division,
// so the calculated, difference and relative cells of that row all come out empty.
std::string Defined(const char* picture, float value) {
  return std::isnan(value) ? std::string() : PictureNumber(picture, value);
}

}  // namespace

std::vector<ComparisonRow> ComparisonRows(const OutputStudy& study) {
  // The pass can carry state from one point to the next, so the loop must evaluate each point once
  // and in stored order. A second table needs a new pass.
  CurvePass pass = PrepareCurvePass(study);
  std::vector<ComparisonRow> rows;
  for (int i = 1; i <= pass.ShownPoints; ++i) {
    const float t = pass.Ws.Times[i];
    const float observed = pass.Ws.Concentrations[i];
    // The third argument is a fifth of the time since the previous point: from t = 2 to t = 8 it
    // is 1.2. For the first point the previous time is read from slot 0, as the points themselves
    // start at 1.
    const float calculated = CurveConcentration(pass, t, (t - pass.Ws.Times[i - 1]) * 0.2f);
    // Negative where the curve lies above the observation: 3.5 observed against 3.6788 calculated
    // gives -0.1788, and -0.1788 / 3.5 * 100 is about -5.108 percent.
    const float difference = observed - calculated;
    ComparisonRow row;
    row.Time = PictureNumber(" ###.####", t);
    row.Observed = PictureNumber(" #####.###", observed);
    row.Calculated = Defined(" #####.###", calculated);
    row.Difference = Defined(" ####.####", difference);
    // At an observed 0 the relative difference has no value: its cell stays blank.
    if (observed != 0) row.RelativePct = Defined(" ####.####", difference / observed * 100);
    rows.push_back(row);
  }
  return rows;
}

void ShowComparison(Platform& platform, OutputStudy& study) {
  platform.Cls();
  DrawScreenFrame(platform);
  const std::vector<ComparisonRow> rows = ComparisonRows(study);
  platform.Color(kLightMagenta, kBlue);
  platform.PrintAt(2, 69, "Rec.No." + FreeNumber(static_cast<float>(study.RecordNo)));
  platform.Color(kYellow, kBlue);
  platform.PrintAt(2, 3, "MODEL:" + ModelName(study.Record.ModelNo));
  platform.Color(kLightRed, kBlue);
  platform.PrintAt(4, 10, kComparisonHeading);
  platform.Color(kWhite, kBlue);
  platform.PrintAt(5, 2, ScreenRule());
  platform.PrintAt(6, 5, "   Time        C (obs)       C (cal)         Diff.         Diff.");
  platform.PrintAt(7, 8, study.Units.TimeUnit);
  for (int col : {20, 35, 50}) platform.PrintAt(7, col, study.Units.ConcUnit6);
  platform.PrintAt(7, 65, "%");
  platform.PrintAt(8, 2, ScreenRule());
  int offset = 0;
  for (int i = 1; i <= static_cast<int>(rows.size()); ++i) {
    const ComparisonRow& row = rows[static_cast<std::size_t>(i - 1)];
    // The offset is the number of points on the page already left: point 14 goes to 8 + 14 - 13 =
    // row 9.
    const int screen_row = 8 + i - offset;
    platform.PrintAt(screen_row, 3, row.Time);
    platform.PrintAt(screen_row, 15, row.Observed);
    platform.PrintAt(screen_row, 30, row.Calculated);
    platform.PrintAt(screen_row, 45, row.Difference);
    platform.PrintAt(screen_row, 60, row.RelativePct);
    // This happens at most once, which is enough for the 19 rows ComparisonRows can return. With
    // exactly thirteen points it still pauses and clears, so an empty second page follows and the
    // user presses two keys.
    if (i == kPointsPerScreen) {
      ContinuePause(platform);
      // Columns 2 to 79 are blanked, which keeps the frame in columns 1 and 80 as well as the
      // headings above.
      for (int r = 9; r <= 21; ++r) platform.PrintAt(r, 2, std::string(78, ' '));
      offset += kPointsPerScreen;
    }
  }
  ContinuePause(platform);
}

void PrintComparison(Platform& platform, OutputStudy& study) {
  Printer& lp = platform.Lp();
  PrintFiveBlankLines(platform);
  lp.Tab(4);
  lp.PrintLine(ModelName(study.Record.ModelNo));
  const std::vector<ComparisonRow> rows = ComparisonRows(study);
  lp.Tab(10);
  lp.PrintLine(kComparisonHeading);
  PrintDashes(platform, 79);
  lp.PrintLine("   Time           C (obs)       C (cal)         Diff.         Diff");
  lp.Tab(5);
  // The cuts to 8 and 10 characters keep a long unit from running into the next column: from
  // column 20, ten characters end at 29, before the next one at 34.
  lp.Print(study.Units.TimeUnit.substr(0, 8));
  for (int col : {20, 34, 49}) {
    lp.Tab(col);
    lp.Print(study.Units.ConcUnit.substr(0, 10));
  }
  lp.Tab(64);
  lp.PrintLine("%");
  PrintDashes(platform, 79);
  for (const ComparisonRow& row : rows) {
    lp.Tab(2);
    lp.Print(row.Time);
    lp.Tab(15);
    lp.Print(row.Observed);
    lp.Tab(30);
    lp.Print(row.Calculated);
    lp.Tab(45);
    lp.Print(row.Difference);
    lp.Tab(60);
    lp.Print(row.RelativePct);
    lp.EndLine();
  }
  PrintDashes(platform, 79);
  PrintFiveBlankLines(platform);
}

}  // namespace felk
