/*
 * Lays out the parameter table of the study's current record, once for the screen and once for the
 * printer. Both build a fresh sheet for labels, units and secondary values, but take primary
 * estimates and standard errors straight from the record, so the record must be loaded before
 * either is called.
 */
#include "output/parameter_tables.h"

#include "pk/parameter_sheet.h"
#include "output/screen_parts.h"
#include "screens/colours.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

// Printer value: fixed point below 999999, exponent form from there on.
std::string PrinterValue(float value) {
  // The fixed picture has six places before the point, hence the switch: 1234.5 goes out in fixed
  // point, 1250000 in exponent form. A NaN fails the comparison and so takes the exponent picture
  // too.
  return PictureNumber(value < 999999.0f ? "######.#####" : " #.#####^^^^", value);
}

}  // namespace

void ShowParameterTable(Platform& platform, OutputStudy& study) {
  platform.Cls();
  // The sheet is derived from the record as it stands now; after another record is loaded it has
  // to be filled again.
  const ParameterSheet sheet =
      FillParameterSheet(study.Units, study.Record, study.Data, study.Ln2);
  const ResultsRecord& rec = study.Record;
  platform.Color(kLightRed, kBlue);
  platform.PrintLine("                   PHARMACOKINETIC PARAMETERS");
  platform.Color(kWhite, kLightBlue);
  platform.Tab(2);
  platform.PrintLine(ScreenRule());
  platform.Tab(5);
  platform.Print("Parameter");
  platform.Tab(18);
  platform.Print("Unit");
  platform.Tab(43);
  platform.Print("Values");
  platform.Tab(60);
  platform.PrintLine("Standard Error");
  platform.Tab(2);
  platform.PrintLine(ScreenRule());
  // Sheet entries count from 1 and the record's arrays from 0: k = 1 pairs PrimaryLabel[1] with
  // Params[0] and StdErrors[0].
  for (int k = 1; k <= sheet.PrimaryCount; ++k) {
    platform.Tab(5);
    platform.Print(PictureString(13, sheet.PrimaryLabel[k]));
    platform.Tab(18);
    platform.Print(sheet.PrimaryUnit[k]);
    platform.Tab(38);
    platform.Print(PictureNumber(" ######.######", rec.Params[k - 1]));
    // A Simplex fit leaves no standard errors worth showing.
    if (rec.AlgorithmCode != kAlgorithmSimplex) {
      platform.Tab(60);
      platform.Print(PictureNumber(" ##.##^^^^", rec.StdErrors[k - 1]));
    }
    platform.PrintLine();
  }
  for (int k = 1; k <= sheet.SecondaryCount; ++k) {
    platform.Tab(5);
    platform.Print(PictureString(12, sheet.SecondaryLabel[k]));
    platform.Tab(18);
    platform.Print(PictureString(18, sheet.SecondaryUnit[k]));
    // A secondary parameter that is not defined keeps its row with label and unit, but its value
    // column stays blank.
    if (sheet.SecondaryDefined[k]) {
      platform.Tab(38);
      platform.Print(PictureNumber(" ######.######", sheet.SecondaryValue[k]));
    }
    platform.PrintLine();
  }
  platform.Tab(2);
  platform.Print(ScreenRule());
  ContinuePause(platform);
}

void PrintParameterTable(Platform& platform, OutputStudy& study) {
  Printer& lp = platform.Lp();
  PrintFiveBlankLines(platform);
  lp.Tab(30);
  lp.PrintLine("PHARMACOKINETIC PARAMETERS ESTIMATED");
  const ParameterSheet sheet =
      FillParameterSheet(study.Units, study.Record, study.Data, study.Ln2);
  const ResultsRecord& rec = study.Record;
  PrintDashes(platform, 79);
  lp.Tab(6);
  lp.Print("Parameter");
  lp.Tab(20);
  lp.Print("Unit");
  lp.Tab(45);
  lp.Print("Value");
  lp.Tab(66);
  lp.PrintLine("S.E.");
  PrintDashes(platform, 79);
  // The same pairing as on the screen, k in the sheet with k - 1 in the record; values pass
  // through PrinterValue, so large ones change to exponent form.
  for (int k = 1; k <= sheet.PrimaryCount; ++k) {
    lp.Tab(6);
    lp.Print(PictureString(11, sheet.PrimaryLabel[k]));
    lp.Tab(20);
    lp.Print(PictureString(16, sheet.PrimaryUnit[k]));
    lp.Tab(40);
    lp.Print(PrinterValue(rec.Params[k - 1]));
    lp.Tab(60);
    lp.Print(PrinterValue(rec.StdErrors[k - 1]));
    lp.EndLine();
  }
  for (int k = 1; k <= sheet.SecondaryCount; ++k) {
    lp.Tab(6);
    lp.Print(PictureString(11, sheet.SecondaryLabel[k]));
    lp.Tab(20);
    lp.Print(PictureString(17, sheet.SecondaryUnit[k]));
    // The row is ended outside this test, so an undefined value leaves a gap and not a missing
    // line.
    if (sheet.SecondaryDefined[k]) {
      lp.Tab(40);
      lp.Print(PrinterValue(sheet.SecondaryValue[k]));
    }
    lp.EndLine();
  }
  PrintDashes(platform, 79);
  PrintFiveBlankLines(platform);
}

}  // namespace felk
