// The questions of the specified computation: study, records, algorithm, model, weight,
// precision and the way to gain initial values.
#include <cmath>

#include "engine/models.h"
#include "codes/study_codes.h"
#include "platform/files.h"
#include "specified/specified_run.h"
#include "specified/specified_screen.h"
#include "study_files/number_text.h"
#include "study_files/typed_number.h"

namespace felk::specified {
namespace {

// The typed value rounded to an integer, as the package rounds typed record numbers.
int RoundedValue(const std::string& text) {
  // The limit is tested before rounding, because a number outside the range of long has no defined
  // result from lround. Input that is not finite or is beyond 32767 comes back as 0, which
  // AskDataNo refuses as being below 1.
  float v = TypedValue(text);
  if (!std::isfinite(v) || std::fabs(v) > 32767) return 0;
  // Halves go away from zero: 2.5 gives 3 and 0.5 gives 1.
  return static_cast<int>(std::lround(v));
}

// Text is cut to 35 characters so that it fills at most columns 4 to 38 and stays clear of the
// divider at column 40. Yellow on blue is left in force for the caller.
void ShowMessage(Platform& p, const std::string& text) {
  BlankMessageArea(p);
  p.Color(kLightRed, kBlue);
  p.PrintAt(21, 4, text.substr(0, 35));
  p.Color(kYellow, kBlue);
}

}  // namespace

// Repeats until a name is confirmed, its title file can be read and its data file exists. A title
// is read straight into run.title before the data file is looked for, whereas run.files and
// run.SuggestedRecord change only once both checks have passed.
void AskFileName(Platform& p, SpecRun& run) {
  for (;;) {
    p.Color(kYellow, kBlue);
    p.PrintAt(21, 4, "File Name  :");
    std::string typed = ReadLineAt(p, 21, 18, kLightMagenta);
    if (!Confirm(p)) continue;
    BlankMessageArea(p);
    std::string base = SafeBaseName(typed);
    // The first failure stands: an empty base name skips ReadTitle, and the data file is looked
    // for only after the title has been read.
    Status status = base.empty() ? Status::Error("File name missing")
                                 : ReadTitle(StudyFilesFor(base).title, run.title);
    // Without its data file the study has no record to compute.
    if (status && !FileExists(StudyFilesFor(base).data)) {
      status = Status::NotFound("File not found: " + StudyFilesFor(base).data,
                                StudyFilesFor(base).data);
    }
    if (!status) {
      // The study cannot be read: say which file, and ask for the name again.
      p.Beep();
      ShowMessage(p, status.message);
      p.Color(kYellow, kBlue);
      p.PrintAt(22, 4, "Press any key");
      p.WaitKey();
      BlankMessageArea(p);
      continue;
    }
    run.files = StudyFilesFor(base);
    p.PrintAt(1, 10, "File :" + base);
    int fits = run.title.RouteCode == kIntravenous ? 9 : 6;
    // The layout is computed from the title just read. Its last subject moment record is the bound
    // AskStoringRecord enforces: with 40 here, the first number accepted there is 41.
    run.SuggestedRecord = MakeResultsLayout(run.title, fits).LastSubjectMomentRecord();
    return;
  }
}

// Needs the title and file names set by AskFileName. The record is read into run.record before the
// user confirms, so after a no it holds the rejected choice until another is read; run.DataNo is
// set only after the yes, when both belong together.
void AskDataNo(Platform& p, SpecRun& run) {
  for (;;) {
    p.Color(kYellow, kBlue);
    p.PrintAt(21, 4, "Data No. to be Computed :");
    int data_no = RoundedValue(ReadLineAt(p, 21, 30, kLightMagenta));
    // A record outside the study, or one without points, leaves nothing to compute.
    bool usable = data_no >= 1 && data_no <= run.title.RecordCount();
    // Starts as Ok so that a failure to open or read can be told from a merely unsuitable number.
    // In a study of 12 records, typing 13 only beeps and asks again, while a failed read also
    // shows its message and waits for a key.
    Status read = Status::Ok();
    if (usable) {
      DataFile data;
      read = data.OpenForReading(run.files.data);
      if (read) read = data.Read(data_no, run.record);
      usable = read && run.record.PairCount >= 1;
    }
    if (!usable) {
      p.Beep();
      BlankMessageArea(p);
      // A record that cannot be read is named, so the user knows the file is damaged.
      if (!read) {
        ShowMessage(p, read.message);
        p.Color(kYellow, kBlue);
        p.PrintAt(22, 4, "Press any key");
        p.WaitKey();
        BlankMessageArea(p);
      }
      continue;
    }
    if (!Confirm(p)) continue;
    BlankMessageArea(p);
    run.DataNo = data_no;
    return;
  }
}

void AskStoringRecord(Platform& p, SpecRun& run) {
  for (;;) {
    p.Color(kYellow, kBlue);
    p.PrintAt(21, 4, "Storing Record Number > ");
    p.Color(kLightMagenta, kBlue);
    // The number shown is the bound itself and is refused: after "> 40: " the user must type 41 or
    // more.
    p.Print(FreeNumber(static_cast<float>(run.SuggestedRecord)) + ": ");
    int record_no = RoundedValue(ReadLineAt(p, 21, 35, kLightGreen));
    // Records up to the suggested one belong to the automatic and batch computations.
    if (record_no <= run.SuggestedRecord) {
      p.Beep();
      BlankMessageArea(p);
      continue;
    }
    if (!Confirm(p)) continue;
    run.StoringRecordNo = record_no;
    BlankMessageArea(p);
    return;
  }
}

// The menu is redrawn on each pass, since the chosen entry has been repainted in blinking magenta
// and would stay marked after a no.
void AskAlgorithm(Platform& p, SpecRun& run) {
  static const char* const kEntries[] = {"1.   Simplex Method", "2.   Marquardt Method",
                                         "3.   Hartley Method", "4.   Statistical Moment Method"};
  for (;;) {
    BlankMessageArea(p);
    BlankLeftPanel(p);
    BlankRightPanel(p);
    p.Color(kYellow, kBlue);
    p.PrintAt(5, 45, "Select An Algorithm");
    p.Color(kLightGreen, kBlue);
    for (int i = 0; i < 4; ++i) p.PrintAt(10 + 2 * i, 45, kEntries[i]);
    p.Color(kYellow, kBlue);
    p.PrintAt(21, 4, "Select the Option");
    p.Locate(21, 32);
    int choice = ReadMenuKey(p, 4);
    p.Color(kWhite, kBlue);
    BlankMessageRow(p, 21);
    p.Color(kBlinkingMagenta, kBlue);
    p.PrintAt(10 + 2 * (choice - 1), 45, kEntries[choice - 1]);
    if (Confirm(p)) {
      // Stored counting from 0, one less than the key: 3 for Hartley gives code 2.
      run.AlgorithmCode = choice - 1;
      return;
    }
  }
}

void AskModel(Platform& p, SpecRun& run) {
  struct MenuLine {
    int row, col;
    const char* text;
  };
  static const MenuLine kModels[] = {
      {4, 42, "1 -   IV      One-COMP    Model"},  {5, 42, "2 -   IV      Two-COMP    Model"},
      {6, 42, "3 -   IV      Three-COMP  Model"},  {7, 42, "4 -   INF     One-COMP    Model"},
      {8, 42, "5 -   INF     Two-COMP    Model"},  {9, 42, "6 -   PO/IM   One-COMP    Model"},
      {10, 57, "and a time lag"},                  {11, 42, "7 -   PO/IM   One-COMP    Model"},
      {12, 57, "no time lag "},                    {13, 42, "8 -   PO/IM   Two-COMP    Model "},
      {14, 57, "and a time lag"},                  {15, 42, "9 -   PO/IM   Two-COMP    Model"},
      {16, 57, "no time lag"},                     {19, 42, "10 -  IV      One-COMP    Model"},
      {20, 42, "11 -  INF     One-COMP    Model"}, {21, 42, "12 -  PO/IM   One-COMP    Model"},
  };
  // Drawn once, outside the loop, because choosing a model repaints none of the entries; only the
  // input field is cleared between attempts.
  DrawFrame(p);
  p.Color(kLightRed, kBlue);
  p.PrintAt(3, 15, "Select A Model ");
  p.PrintAt(4, 15, std::string(15, '_'));
  p.PrintAt(6, 5, "Record No. : " + FreeNumber(static_cast<float>(run.DataNo)));
  p.PrintAt(8, 4, "IV     ===   i.v. injection ");
  p.PrintAt(9, 4, "INF    ===   constant i.v. infusion ");
  p.PrintAt(10, 4, "PO/IM  ===   extravenous ");
  p.Color(kYellow, kBlue);
  p.PrintAt(3, 42, "Linear Compartment Models");
  p.PrintAt(18, 42, "Nonlinear Models (M-M Output)");
  p.Color(kLightGreen, kBlue);
  for (const MenuLine& line : kModels) p.PrintAt(line.row, line.col, line.text);
  for (;;) {
    p.Color(kLightMagenta, kBlue);
    p.PrintAt(21, 4, "Select the Option  : ");
    Blanks(p, 21, 26, 13);
    // A whole line is read, not one key, because options 10 to 12 have two digits.
    std::string typed = ReadLineAt(p, 21, 26, kLightMagenta);
    float value = TypedValue(typed);
    // Written as a negation so that NaN is refused too. The range applies before rounding: 12.4 is
    // refused, although it would round to 12, while 6.5 passes and becomes 7.
    if (!(value >= 1 && value <= 12)) continue;
    int model = static_cast<int>(std::lround(value));
    if (!IsModel(model)) continue;
    if (!Confirm(p)) continue;
    // Kept as the menu number itself, unlike the algorithm and weight codes, which count from 0.
    run.ws.ModelNo = model;
    return;
  }
}

// The three labels come from run.WeightEntries, which must be filled beforehand; the stored code
// is the key less one.
void AskWeight(Platform& p, SpecRun& run) {
  for (;;) {
    BlankMessageArea(p);
    BlankLeftPanel(p);
    BlankRightPanel(p);
    p.Color(kLightMagenta, kBlue);
    p.PrintAt(5, 42, "Select A Weighing Factor");
    p.PrintAt(6, 42, std::string(28, '-'));
    p.Color(kLightGreen, kBlue);
    for (int i = 0; i < 3; ++i) p.PrintAt(10 + 2 * i, 45, run.WeightEntries[i]);
    p.Color(kLightMagenta, kBlue);
    p.PrintAt(21, 4, "Select the Option");
    p.Locate(21, 26);
    int choice = ReadMenuKey(p, 3);
    p.Color(kBlinkingMagenta, kBlue);
    p.PrintAt(10 + 2 * (choice - 1), 45, run.WeightEntries[choice - 1]);
    if (Confirm(p)) {
      run.ws.WeightCode = choice - 1;
      return;
    }
  }
}

void AskPrecision(Platform& p, SpecRun& run) {
  BlankMessageArea(p);
  BlankLeftPanel(p);
  BlankRightPanel(p);
  for (;;) {
    p.Color(kYellow, kBlue);
    p.PrintAt(21, 4, "INPUT Precision  : ");
    // The typed text is kept beside its value because StoredAsTyped judges the text, not the
    // converted float.
    const std::string typed = ReadLineAt(p, 21, 26, kYellow);
    float precision = TypedValue(typed);
    // A precision that is not positive could never be met by the convergence tests; one the
    // results file cannot hold as typed would be stored as another number than the one shown.
    if (!(precision > 0) || !std::isfinite(precision) || !StoredAsTyped(typed)) {
      BlankMessageArea(p);
      continue;
    }
    if (!Confirm(p)) continue;
    run.ws.ConvergentPrecision = precision;
    return;
  }
}

// Needs run.ws.ModelNo, since the model decides the menu. Method 2 is automatic estimation for a
// nonlinear model but semi-automatic for a linear one, where automatic is 3, so
// run.InitialValueMethod can be interpreted only together with the model.
void AskInitialValueMethod(Platform& p, SpecRun& run) {
  const bool nonlinear = IsNonlinearModel(run.ws.ModelNo);
  BlankMessageArea(p);
  BlankRightPanel(p);
  p.Color(kYellow, kBlue);
  p.PrintAt(4, 45, "Selecting the way to gain : ");
  p.PrintAt(5, 45, "INITIAL VALUE of parameters");
  p.PrintAt(6, 45, std::string(27, '-'));
  p.PrintAt(12, 42, "1 - Self-Estimation (Key input)");
  if (nonlinear) {
    p.PrintAt(14, 42, "2 - Automatical Estimation");
  } else {
    p.PrintAt(14, 42, "2 - Semi-Automatical Estimation");
    p.PrintAt(15, 42, "  (User's Select of Critical Point)");
    p.PrintAt(17, 42, "3 - Automatical Estimation ");
  }
  for (;;) {
    p.Color(kYellow, kBlue);
    p.PrintAt(21, 4, "Select the Option  : ");
    p.Color(kBlue, kWhite);
    p.PrintAt(21, 26, "     ");
    // Printing the five blanks moved the cursor on, so it is put back at the start of the field.
    p.Locate(21, 26);
    p.ShowCursor(true);
    // The key limit must match the entries drawn above, or a nonlinear model could be given method
    // 3, which its menu does not offer.
    int method = ReadMenuKey(p, nonlinear ? 2 : 3);
    p.Color(kYellow, kBlue);
    BlankMessageRow(p, 21);
    p.PrintAt(21, 4, "Method :  " + FreeNumber(static_cast<float>(method)));
    if (Confirm(p)) {
      run.InitialValueMethod = method;
      return;
    }
  }
}

}  // namespace felk::specified
