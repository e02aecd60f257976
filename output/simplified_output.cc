// The simplified output: the record chosen by the F test of the mean data for a weight, printed
// in full, then "Try Another Weight (y/n)".
#include <cmath>

#include "output/listings.h"
#include "engine/models.h"
#include "pk/output_names.h"
#include "output/screen_parts.h"
#include "output/simplified_choice.h"
#include "screens/colours.h"
#include "screens/yes_no.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

constexpr const char* kLauncher = "A:felk.EXE";

// The third character of a P-value cell: '<' significant, '>' not.
char Significance(const FTestTables& t, int weight, int column) {
  // Each weight owns two rows of the table, and its P-value cells lie in row 2, 4 or 6 for weight
  // 1, 2 or 3. A cell shorter than three characters gives a blank, which matches no rule in
  // ChooseSimplifiedRecord and so leads to record 0.
  const std::string& cell = t.Cells[2 * (weight - 1) + 2][column];
  return cell.size() >= 3 ? cell[2] : ' ';
}

// Why record `r` of the mean data holds no curve, for the screen: "2 points are too few for
// model 6", or the fit that found none.
std::string NoCurveReason(const OutputStudy& study, const CtRecord& data, const ResultsRecord& r) {
  const std::string model = "model " + std::to_string(r.ModelNo);
  if (data.PairCount <= 0) return "the curve holds no points";
  if (r.ModelNo > kNoModel && data.PairCount <= ModelParamCount(r.ModelNo, study.RouteCode())) {
    return std::to_string(data.PairCount) + " points are too few for " + model;
  }
  return "the fit of " + model + " found no curve";
}

// Prints the F test of group 1 and the record it chooses for `weight`; returns the first
// damaged record met. `why` gets the reason when there is no curve to print.
Status PrintChosenRecord(Platform& platform, OutputStudy& study, int weight, std::string& why) {
  FTestTables tables;
  CtRecord mean_data;
  const RecordRead mean_read = ReadData(study, 1, mean_data);
  if (!mean_read) mean_data = CtRecord();
  Status damage = mean_read.damage;
  for (int k = 1; k <= study.FitsPerGroup; ++k) {
    ResultsRecord rec;
    const RecordRead read = ReadResults(study, k, rec);
    NoteDamage(damage, read);
    if (!read) continue;
    tables.Enter(rec, mean_data.PairCount);
  }
  ComputeFTest(tables, study.RouteCode());
  PrintFTestTable(platform, tables, 1, study.FitsPerGroup, study.RouteCode());

  int chosen = ChooseSimplifiedRecord(tables, weight, study.FitsPerGroup);
  // Without an F test to choose by, the weight's first record without a result names the
  // failure.
  const bool tested = chosen != 0;
  const int per_weight = study.FitsPerGroup / 3;
  for (int k = (weight - 1) * per_weight + 1; !tested && k <= weight * per_weight; ++k) {
    ResultsRecord rec;
    chosen = k;
    if (!ReadResults(study, k, rec) || rec.RecordNo != k || !rec.HasResult()) break;
  }
  if (chosen == 0) {  // a results file without fits of the mean data
    why = "the study holds no fits of its mean data";
    platform.Lp().PrintLine("No data or computation fail in record no.:");
    return damage;
  }
  const RecordRead loaded = LoadRecord(platform, study, chosen);
  NoteDamage(damage, loaded);
  if (!tested || !loaded || study.Record.RecordNo != chosen || !study.Record.HasResult()) {
    if (!loaded || study.Record.RecordNo != chosen) {
      why = "record " + std::to_string(chosen) + " is not written";
    } else if (!study.Record.HasResult()) {
      why = NoCurveReason(study, mean_data, study.Record);
    } else {
      why = "the F test cannot choose a model";
    }
    if (tested) platform.Lp().Tab(20);
    platform.Lp().PrintLine("No data or computation fail in record no.:" +
                            FreeNumber(float(chosen)));
    return damage;
  }
  PrintIndividualRecord(platform, study);
  return damage;
}

// "Weight = " with the three weights listed; 0 for a value outside 1 to 3.
int AskWeight(Platform& platform) {
  DrawMessageBox(platform);
  for (int w = 1; w <= 3; ++w) {
    platform.PrintAt(7 + w, 30, FreeNumber(float(w)) + " - " + WeightName(w - 1));
  }
  platform.Locate(5, 28);
  platform.Print("Weight = ");
  const float value = ParseNumber(platform.InputLine());
  // The test is written as a negation so that NaN, which fails both comparisons, is refused too.
  // Inside the range the value is rounded: 1.4 gives 1 and 2.5 gives 3.
  if (!(value >= 1.0f && value <= 3.0f)) return 0;
  return static_cast<int>(std::lround(value));
}

}  // namespace

// The fits of one weight stand next to each other, simplest model first. With 9 fits, weight 2
// owns records 4, 5 and 6: '>' in column 1 picks 4, '<' followed by '>' in column 3 picks 5, and
// '<' in both picks 6. With 6 fits weight 2 owns records 3 and 4, and with 3 fits there is one
// model, so the weight is the record number.
int ChooseSimplifiedRecord(const FTestTables& t, int w, int fits_per_group) {
  switch (fits_per_group) {
    case 3:
      return w;
    case 6:
      switch (Significance(t, w, 1)) {
        case '<':
          return 2 * w;
        case '>':
          return 2 * w - 1;
        default:
          return 0;
      }
    case 9: {
      const char c12 = Significance(t, w, 1);
      const char c23 = Significance(t, w, 3);
      if (c12 == '>') return 3 * w - 2;
      if (c12 == '<' && c23 == '>') return 3 * w - 1;
      if (c12 == '<' && c23 == '<') return 3 * w;
      return 0;
    }
    default:
      return 0;
  }
}

void RunSimplifiedOutput(Platform& platform, OutputStudy& study) {
  platform.Color(kLightMagenta, kBlue);
  platform.PrintAt(7, 30, "Simplified System");
  int weight = 1;
  for (;;) {
    std::string why;
    RunListing(platform, study, [weight, &why](Platform& p, OutputStudy& s) {
      return PrintChosenRecord(p, s, weight, why);
    });
    platform.Screen(0);
    platform.Color(kWhite, kLightBlue, kCyan);
    PrintFiveBlankLines(platform);
    DrawMessageBox(platform);
    if (!why.empty()) {
      platform.Beep();
      platform.PrintAt(5, 18, ("No curve: " + why).substr(0, 46));
    }
    platform.ShowCursor(true);
    platform.Locate(7, 20);
    platform.Print("Try Another Weight (y/n)");
    const std::string answer = platform.InputLine();
    if (!IsYesAnswer(answer)) break;
    weight = AskWeight(platform);
    if (weight == 0) break;
  }
  StartLauncher(platform, kLauncher);
}

}  // namespace felk
