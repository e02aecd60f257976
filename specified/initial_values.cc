// Gaining the initial values of the specified computation: critical points over the narrow data
// plot, the semi-automatic and automatic estimates, the keyboard entries, and the screen
// "** Initial Values Gained **".
#include <algorithm>
#include <cmath>
#include <span>

#include "engine/initial_estimate.h"
#include "codes/study_codes.h"
#include "engine/mm_estimate.h"
#include "engine/models.h"
#include "engine/objective.h"
#include "screens/yes_no.h"
#include "specified/data_plot.h"
#include "specified/specified_run.h"
#include "specified/specified_screen.h"
#include "study_files/number_text.h"
#include "study_files/typed_number.h"

namespace felk::specified {
namespace {

constexpr int kDataListRows = 19;  // rows 4 to 22 of the right-hand panel

std::string Num(float v) { return FreeNumber(v); }
std::string Num(int v) { return FreeNumber(static_cast<float>(v)); }

std::span<const float> TimesOf(const FitWorkspace& ws) {
  return {ws.Times.data() + 1, static_cast<std::size_t>(ws.PairCount)};
}
std::span<const float> ConcsOf(const FitWorkspace& ws) {
  return {ws.Concentrations.data() + 1, static_cast<std::size_t>(ws.PairCount)};
}

// Points the estimate works on: for the infusion models of an infusion study, those after its
// end.
int PointsInUse(const FitWorkspace& ws) {
  if (ws.RouteCode != kInfusion || !IsLinearModelOfRoute(ws.ModelNo, kInfusion)) return ws.PairCount;
  FitWorkspace copy = ws;
  PostInfusionShift(copy);
  return copy.PairCount;
}

// A typed critical point: its numeric value when that is a whole number in [low, high], else 0.
int CriticalValue(const std::string& typed, int low, int high) {
  float v = TypedValue(typed);
  if (v != std::floor(v) || v < low || v > high) return 0;
  return static_cast<int>(v);
}

struct CriticalPoints {
  int first = 0;   // TerminalCount m
  int second = 0;  // m + m2, two points only
};

// The ranges a critical point is taken from. Besides the ranges over all N points, every phase
// keeps at least two of the points the estimate uses, so that each has its regression.
struct CriticalRanges {
  bool two = false;
  int first_low = 2, first_high = 0;
  int second_low = 4, second_high = 0;  // the lowest is raised to the first point + 2

  bool Possible() const { return first_low <= first_high && (!two || second_low <= second_high); }
};

CriticalRanges CriticalRangesOf(const FitWorkspace& ws) {
  const int n = ws.PairCount;
  const int in_use = PointsInUse(ws);
  CriticalRanges r;
  r.two = ws.ParamCount >= 5;
  if (!r.two) {
    r.first_high = std::min(n - 2, in_use - 2);
  } else {
    r.second_high = std::min(n - 2, in_use - 2);
    r.first_high = std::min(n - 5, r.second_high - 2);
  }
  return r;
}

CriticalPoints SelectCriticalPoints(Platform& p, const FitWorkspace& ws, const CriticalRanges& r) {
  DataPlot(p, TimesOf(ws), ConcsOf(ws), PlotLayout::Narrow);
  p.PrintAt(3, 51, "Selection of Critical Point");
  p.PrintAt(4, 53, "Order from right to left");
  for (;;) {
    CriticalPoints cp;
    if (!r.two) {
      while (cp.first == 0) {
        p.PrintAt(6, 51, "Critical Point  : ");
        cp.first = CriticalValue(p.InputLine(), r.first_low, r.first_high);
        if (cp.first == 0) p.PrintAt(6, 69, std::string(11, ' '));
      }
    } else {
      while (cp.first == 0) {
        p.PrintAt(6, 51, "Critical Point 1  : ");
        cp.first = CriticalValue(p.InputLine(), r.first_low, r.first_high);
        if (cp.first == 0) p.PrintAt(6, 71, std::string(9, ' '));
      }
      while (cp.second == 0) {
        p.PrintAt(8, 51, "Critical Point 2  : ");
        cp.second =
            CriticalValue(p.InputLine(), std::max(r.second_low, cp.first + 2), r.second_high);
        if (cp.second == 0) p.PrintAt(8, 71, std::string(9, ' '));
      }
    }
    p.PrintAt(15, 51, "Are you sure (y/n)");
    p.Locate(15, 74);
    for (;;) {
      Key key = p.WaitKey();
      if (IsYesKey(key)) return cp;
      if (IsNoKey(key)) break;
    }
    for (int row = 6; row <= 16; ++row) p.PrintAt(row, 51, std::string(26, ' '));
  }
}

void ShowDataList(Platform& p, const FitWorkspace& ws, int first) {
  p.Color(kLightRed, kBlue);
  p.PrintAt(3, 44, "No.        Time          Conc. ");
  for (int row = 4; row <= 22; ++row) p.PrintAt(row, 43, std::string(35, ' '));
  for (int i = first; i <= ws.PairCount && i < first + kDataListRows; ++i) {
    p.PrintAt(i - first + 4, 43,
              PictureNumber("##        ", static_cast<float>(i)) +
                  PictureNumber("####.##        ", ws.Times[i]) +
                  PictureNumber("####.##", ws.Concentrations[i]));
  }
  p.Color(kYellow, kBlue);
}

// The closing key of the screen; with more than 19 points each further page of the data list
// is shown after a key of its own, so that every point is seen.
void WaitThroughDataPages(Platform& p, const FitWorkspace& ws) {
  p.Color(kYellow, kBlue);
  p.PrintAt(22, 4, "Press any key to continue");
  p.WaitKey();
  for (int first = 1 + kDataListRows; first <= ws.PairCount; first += kDataListRows) {
    ShowDataList(p, ws, first);
    p.PrintAt(22, 4, "Press any key to continue");
    p.WaitKey();
  }
}

std::string ParamLine(const FitWorkspace& ws, int i) {
  float value = i <= ws.ParamCount ? ws.Params[i] : 0.0f;
  return "P(" + Num(i) + ") =" + Num(value);
}

struct EstimateShown {
  int critical1 = 0, critical2 = 0;  // as on the screen: m and m + m2
  float wss = 0, rr = 0;
  long seconds = 0;
};

// After an estimate from curve stripping (automatic or semi-automatic).
void ShowStrippingEstimate(Platform& p, SpecRun& run, const EstimateShown& shown) {
  FitWorkspace& ws = run.ws;
  DrawFrame(p);
  ShowDataList(p, ws, 1);
  p.Color(kYellow, kBlue);
  p.PrintAt(21, 4, "** Initial Values Gained **");
  p.PrintAt(3, 4, "Data No. : " + Num(run.DataNo));
  p.PrintAt(3, 25, "Time : " + Num(static_cast<float>(shown.seconds)));
  p.PrintAt(4, 4, "Weighing Factor : " + run.WeightEntries[ws.WeightCode]);
  p.PrintAt(5, 4, "Wss : " + Num(shown.wss));
  p.PrintAt(5, 25, "RR : " + Num(shown.rr));
  const std::string total = "Total Point : " + Num(ws.PairCount);
  int first_param_row = 9, shown_params = ws.ParamCount;
  switch (ws.ModelNo) {
    case 1:
      p.PrintAt(7, 4, total);
      break;
    case 2:
      p.PrintAt(6, 4, "Critical Point : " + Num(shown.critical1));
      p.PrintAt(7, 4, total);
      break;
    case 3:
      p.PrintAt(6, 4, "Critical Point 1 : " + Num(shown.critical1));
      p.PrintAt(7, 4, "Critical Point 2 : " + Num(shown.critical2));
      p.PrintAt(8, 4, total);
      first_param_row = 10;
      break;
    case 4:
    case 5:
      p.PrintAt(6, 4, "Infusion Time = " + Num(ws.InfusionTime));
      p.PrintAt(7, 4, total);
      break;
    case 6:
    case 7:
      p.PrintAt(6, 4, "Critical Point 1 : " + Num(shown.critical1));
      p.PrintAt(7, 4, "Lag Time : " + Num(ws.ParamCount >= 4 ? ws.Params[4] : 0.0f));
      p.PrintAt(8, 4, total);
      first_param_row = 10;
      shown_params = 4;  // model 7 shows a fourth value of 0
      break;
    default:  // 8, 9
      p.PrintAt(6, 4, "Critical Point 1 : " + Num(shown.critical1));
      p.PrintAt(7, 4, "Critical Point 2 : " + Num(shown.critical2));
      p.PrintAt(8, 4, "Lag Time : " + Num(ws.ParamCount >= 6 ? ws.Params[6] : 0.0f));
      p.PrintAt(9, 4, total);
      first_param_row = 11;
      shown_params = 6;  // model 9 shows a sixth value of 0
      break;
  }
  for (int i = 1; i <= shown_params; ++i) p.PrintAt(first_param_row + i - 1, 4, ParamLine(ws, i));
  p.PrintAt(18, 4, "Model : " + Num(ws.ModelNo));
  WaitThroughDataPages(p, ws);
}

// After keyboard input or the Michaelis-Menten estimate.
void ShowGainedValues(Platform& p, SpecRun& run, float wss, float rr) {
  FitWorkspace& ws = run.ws;
  p.Color(kYellow, kBlue);
  p.PrintAt(21, 4, "** Initial Values Gained **");
  BlankRightPanel(p);
  p.PrintAt(3, 4, "Record No. : " + Num(run.DataNo));
  p.PrintAt(4, 4, "Weighing Factor : " + run.WeightEntries[ws.WeightCode]);
  p.PrintAt(5, 4, "Wss : " + Num(wss));
  p.PrintAt(5, 25, "RR : " + Num(rr));
  ShowDataList(p, ws, 1);
  for (int i = 1; i <= ws.ParamCount; ++i) p.PrintAt(i + 8, 4, ParamLine(ws, i));
  WaitThroughDataPages(p, ws);
}

// Reads a non-zero number at (row, col); a 0 (or text, or a number outside what the results
// file holds as typed) blanks `blank` characters and reads again.
float ReadNonZero(Platform& p, int row, int col, int blank) {
  for (;;) {
    const std::string typed = ReadLineAt(p, row, col, kYellow);
    float v = TypedValue(typed);
    if (v != 0 && std::isfinite(v) && StoredAsTyped(typed)) return v;
    Blanks(p, row, col, blank);
  }
}

void KeyboardLinear(Platform& p, FitWorkspace& ws) {
  do {
    BlankMessageArea(p);
    BlankRightPanel(p);
    p.Color(kYellow, kBlue);
    p.PrintAt(3, 48, "Linear Compartment Models");
    p.PrintAt(6, 42, "Keyboard Input the Initial Values");
    p.PrintAt(7, 45, std::string(28, '-'));
    p.Tone(500, 5);
    p.PrintAt(9, 42, "In this model " + Num(ws.ParamCount) + " parameters");
    p.PrintAt(10, 42, "must be inputed !");
    for (int i = 1; i <= ws.ParamCount; ++i) {
      p.PrintAt(13 + i, 42, "Input p(" + Num(i) + ")");
      ws.Params[i] = ReadNonZero(p, 13 + i, 60, 18);
    }
  } while (!Confirm(p));
}

void KeyboardNonlinear(Platform& p, FitWorkspace& ws) {
  static const char* const kLabels[] = {"Initial Value of Vm = ", "Initial Value of Km = ",
                                        "Initial Value of V = ", "Initial Value of Ka = "};
  BlankMessageArea(p);
  BlankRightPanel(p);
  ws.ParamCount = ws.RouteCode == kExtravascular ? 4 : 3;
  p.Color(kYellow, kBlue);
  p.PrintAt(4, 42, "Nonlinear Pharmacokinetics");
  p.PrintAt(6, 42, "In this model " + Num(ws.ParamCount) + "parameters");
  p.PrintAt(7, 42, "must be inputed !");
  for (int i = 1; i <= ws.ParamCount; ++i) {
    const int row = 7 + 2 * i;
    p.PrintAt(row, 42, kLabels[i - 1]);
    ws.Params[i] = ReadNonZero(p, row, 65, 12);
  }
  ws.InitialAmount = ws.RouteCode == kIntravenous ? ws.Dose : 0.0f;
}

// Rows 21 and 22 say why the estimate could not be made; the values are then typed in.
void EstimateFailedMessage(Platform& p, const char* why) {
  BlankMessageArea(p);
  p.Beep();
  p.Color(kLightRed, kBlue);
  p.PrintAt(21, 4, why);
  p.Color(kYellow, kBlue);
  p.PrintAt(22, 4, "Press any key for key input");
  p.WaitKey();
}

void ShowEstimating(Platform& p, const char* text) {
  DrawFrame(p);
  p.Color(kYellow, kBlue);
  p.PrintAt(21, 4, text);
  p.PrintAt(22, 4, "Please Waiting");
}

void GainLinear(Platform& p, SpecRun& run) {
  FitWorkspace& ws = run.ws;
  if (run.InitialValueMethod == 1) {
    KeyboardLinear(p, ws);
    ShowGainedValues(p, run, 0, 0);
    return;
  }
  EstimateOptions options;
  CriticalPoints cp;
  if (run.InitialValueMethod == 2) {
    options.FixedSplit = true;
    if (ws.ParamCount != 2) {
      const CriticalRanges ranges = CriticalRangesOf(ws);
      if (!ranges.Possible()) {
        // Too few points to split the curve into its phases: no critical point can be taken.
        EstimateFailedMessage(p, "Initial values cannot be estimated");
        KeyboardLinear(p, ws);
        ShowGainedValues(p, run, 0, 0);
        return;
      }
      cp = SelectCriticalPoints(p, ws, ranges);
    }
    options.TerminalCount = cp.first;
    options.MiddleCount = cp.second > 0 ? cp.second - cp.first : 0;
  }
  ShowEstimating(p, "Estimating INITIAL VALUE");
  const long start = p.Seconds();
  InitialEstimate estimate = EstimateInitialValues(ws, options);
  const long seconds = p.Seconds() - start;
  if (estimate.Failed()) {
    EstimateFailedMessage(p, "Initial values cannot be estimated");
    KeyboardLinear(p, ws);
    ShowGainedValues(p, run, 0, 0);
    return;
  }
  run.WeightEntries[ws.WeightCode] = WeightLabelOf(ws.WeightCode);
  EstimateShown shown;
  shown.critical1 = estimate.BestTerms.TerminalCount;
  shown.critical2 = estimate.BestTerms.TerminalCount + estimate.BestTerms.MiddleCount;
  shown.wss = estimate.BestTerms.EstimateWss;
  shown.rr = estimate.BestTerms.EstimateRR;
  shown.seconds = seconds < 0 ? seconds + 86400 : seconds;
  ShowStrippingEstimate(p, run, shown);
}

void GainNonlinear(Platform& p, SpecRun& run) {
  FitWorkspace& ws = run.ws;
  float wss = 0, rr = 0;
  if (run.InitialValueMethod == 2) {
    ShowEstimating(p, "Estimating INITIAL VALUE ");
    MmEstimateResult estimate = MmEstimate(ws);
    if (estimate.Estimated()) {
      ApplyMmEstimate(estimate, ws);
      wss = estimate.LastRss;
      rr = estimate.LastRSquare;
    } else if (estimate.Status == MmEstimateStatus::TooFewPoints) {
      // On the line below "Please Waiting", where the keyboard input leaves it standing.
      p.PrintAt(23, 1, kTooFewMmPointsMessage);
      KeyboardNonlinear(p, ws);
    } else {
      EstimateFailedMessage(p, "Initial values cannot be estimated");
      KeyboardNonlinear(p, ws);
    }
  } else {
    KeyboardNonlinear(p, ws);
  }
  ShowGainedValues(p, run, wss, rr);
}

}  // namespace

void GainInitialValues(Platform& p, SpecRun& run) {
  if (IsNonlinearModel(run.ws.ModelNo)) {
    GainNonlinear(p, run);
  } else {
    GainLinear(p, run);
  }
}

}  // namespace felk::specified
