/*
 * Presents one fitted record in two forms: a screen page with its criteria and parameters, and a
 * printed block with the criteria alone. Both take what they show from the study and load nothing
 * themselves. The screen names the data by study.Data and the record by its own number, while the
 * printout uses the data number in the record and study.RecordNo, so the caller must have set all
 * of these to the same record beforehand.
 */
#include "output/goodness_of_fit.h"

#include <string>

#include "pk/output_names.h"
#include "pk/parameter_sheet.h"
#include "pk/run_count.h"
#include "output/screen_parts.h"
#include "screens/colours.h"
#include "study_files/number_text.h"

namespace felk {

void ShowGoodnessOfFit(Platform& platform, OutputStudy& study) {
  const ResultsRecord& rec = study.Record;
  const int data_no = study.Data.DataNo;
  platform.Cls();
  platform.Color(kLightRed, kBlue);
  platform.PrintAt(2, 10, "GOODNESS OF FITTING AND PHARMACOKINETIC PARAMETERS");
  platform.Color(kLightMagenta, kBlue);
  platform.PrintAt(4, 3, "Record No." + FreeNumber(float(rec.RecordNo)));
  // Subjects are numbered after the groups in the data file: with 3 groups, data number 5 is shown
  // as subject 2.
  platform.PrintAt(4, 43, study.IsSubjectData(data_no)
                              ? "Subject no. = " + FreeNumber(float(data_no - study.GroupCount()))
                              : "Mean of Group " + FreeNumber(float(data_no)));
  platform.Color(kLightGreen, kBlue);
  platform.PrintAt(3, 3, "MODEL:" + ModelName(rec.ModelNo));

  platform.Color(kWhite, kLightBlue);
  struct Pair {
    std::string left, right;
  };
  const Pair lines[] = {
      {"Algorithm = " + AlgorithmName(rec.AlgorithmCode), "Weight = " + WeightName(rec.WeightCode)},
      {"Compartment number = " + FreeNumber(float(rec.CompartmentCount)),
       "Regression coefficient =" + FreeNumber(rec.CorrelationR)},
      {"R square =" + FreeNumber(rec.RSquare), "WSS =" + FreeNumber(rec.Wss)},
      {"Goodness of fit = " + FreeNumber(rec.GoodnessOfFit),
       "Maximum C(obs)-C(cal) =" + FreeNumber(rec.MaxAbsError)},
      {"Max (C-C(cal))/C) % =" + FreeNumber(rec.MaxRelErrorPct),
       "Convergent precision = " + FreeNumber(rec.ConvergentPrecision)},
      {"AIC = " + FreeNumber(rec.Aic), "Run test: " + FreeNumber(float(RunCount(study)))},
  };
  // The row counter runs on through the whole page: the criteria take rows 5 to 10, the parameter
  // heading with its rules rows 11 to 13, and the parameters start at row 14. A further pair above
  // moves everything below it down.
  int row = 5;
  for (const Pair& line : lines) {
    platform.PrintAt(row, 3, line.left);
    platform.PrintAt(row, 43, line.right);
    ++row;
  }

  const ParameterSheet sheet = FillParameterSheet(study.Units, rec);
  platform.Color(kYellow, kBlue);
  platform.PrintAt(row++, 2, ScreenRule());
  platform.PrintAt(row, 5, "Parameter");
  platform.PrintAt(row, 20, "Unit");
  platform.PrintAt(row, 42, "Value");
  // Only the last of the four headings advances the row, which keeps them on one line.
  platform.PrintAt(row++, 60, "Standand Error");
  platform.PrintAt(row++, 2, ScreenRule());
  // The sheet counts its parameters from 1, the record's arrays from 0, hence k - 1. With 6
  // parameters the closing rule falls on row 20.
  for (int k = 1; k <= sheet.PrimaryCount; ++k, ++row) {
    platform.PrintAt(row, 5, sheet.PrimaryLabel[k]);
    platform.PrintAt(row, 20, sheet.PrimaryUnit[k]);
    platform.PrintAt(row, 40, FreeNumber(rec.Params[k - 1]));
    // The error column stays empty for the simplex algorithm, a direct search that yields no
    // standard errors by itself.
    if (rec.AlgorithmCode != kAlgorithmSimplex) {
      platform.PrintAt(row, 60, PictureNumber(" #.####^^^^", rec.StdErrors[k - 1]));
    }
  }
  platform.PrintAt(row, 2, ScreenRule());
  DrawScreenFrame(platform);
  // The pause comes last, when the page is complete.
  ContinuePause(platform);
}

void PrintGoodnessOfFit(Platform& platform, OutputStudy& study) {
  const ResultsRecord& rec = study.Record;
  Printer& lp = platform.Lp();
  // Labels start at column 4 and values at column 45, which leaves 41 characters for a label; the
  // one for the maximum absolute error uses them all.
  auto item = [&lp](const std::string& label, const std::string& value) {
    lp.Tab(4);
    lp.Print(label);
    lp.Tab(45);
    lp.PrintLine(value);
  };
  lp.PrintLine();
  lp.Tab(4);
  lp.Print("Record No. : " + FreeNumber(float(study.RecordNo)));
  lp.Tab(45);
  lp.PrintLine(study.IsSubjectData(rec.DataNo)
                   ? "Subect No. :" + FreeNumber(float(rec.DataNo - study.GroupCount()))
                   : "Mean : " + FreeNumber(float(rec.DataNo)));
  lp.PrintLine();
  lp.Tab(4);
  lp.PrintLine("PHARMACOKINETIC MODEL ");
  lp.Tab(4);
  lp.PrintLine(ModelName(rec.ModelNo));
  lp.PrintLine();
  item("Algorithm : ", AlgorithmName(rec.AlgorithmCode));
  item("Weight: ", WeightName(rec.WeightCode));
  item("Convergent precision: ", FreeNumber(rec.ConvergentPrecision));
  lp.PrintLine();
  lp.Tab(4);
  lp.PrintLine("CRITERIAN FOR GOODNESS OF FITTING");
  lp.PrintLine();
  item("Weighted sum of residual squares: ", FreeNumber(rec.Wss));
  item("Residue mean square (per unit weight): ", FreeNumber(rec.GoodnessOfFit));
  item("Regression coefficient    r :", FreeNumber(rec.CorrelationR));
  item("R square : ", FreeNumber(rec.RSquare));
  item("Maximum Absolute Error of Concentration: ",
       FreeNumber(rec.MaxAbsError) + study.Units.ConcUnit);
  item("Maximum Relative Error of Concentration: ", FreeNumber(rec.MaxRelErrorPct) + " %");
  item("AIC = ", FreeNumber(rec.Aic));
  // The run count is worked out from the study at the time of printing and is not a stored
  // criterion like the values above.
  item("Run Test (+ & - change no.): ", FreeNumber(float(RunCount(study))));
  PrintFiveBlankLines(platform);
}

}  // namespace felk
