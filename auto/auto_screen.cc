/*
 * Draws the stages of the automatic computation as the observer methods are called, taking the
 * numbers from the workspace passed in and keeping no results itself. The methods share the
 * screen's current colour: several print without setting one and so take what the call before them
 * left. Fixed rows are overwritten or blanked between weights, models and groups.
 */
#include "auto/auto_screen.h"

#include <array>
#include <string>

#include "compute/auto_models.h"
#include "screens/compute_screen.h"
#include "study_files/number_text.h"

namespace felk::autocomp {
namespace {

using namespace compute;

constexpr DataListFormat kDataList = {"No.        Time          Conc. ", "##        ",
                                      "####.##        ", "####.##"};
// Equal lengths of 13 characters let each weight's text replace the previous one completely.
constexpr std::array<const char*, 3> kWeightTexts = {"1 **         ", "1/C  **      ",
                                                     "1/(C*C)  **  "};

std::string Num(int value) { return FreeNumber(static_cast<float>(value)); }

// The count of parameters first, then the model number.
void ShowModel(Platform& p, const FitWorkspace& ws) {
  p.PrintAt(5, 5, "Number of Parameters :" + Num(ws.ParamCount));
  p.PrintAt(4, 5, "Model No. :" + Num(ws.ModelNo));
}

}  // namespace

void AutoScreen::GroupStarted(int g) { p_.PrintAt(3, 5, "Group No. :" + Num(g)); }

void AutoScreen::CurveLoaded(const FitWorkspace& ws) {
  // The list's rows are blanked in the list's colour.
  p_.Color(kLightRed, kBlue);
  BlankRightPanel(p_, 4, 22);
  ShowDataList(p_, ws, kDataList);
  // Left set on purpose for what follows: the first model's heading sets no colour and comes out
  // in light green.
  p_.Color(kLightGreen, kBlue);
}

void AutoScreen::TooFewMmPoints() { p_.PrintAt(21, 3, kTooFewMmPointsMessage); }

void AutoScreen::ModelStarted(const FitWorkspace& ws) {
  Blanks(p_, 5, 4, 30);
  ShowModel(p_, ws);
}

void AutoScreen::EstimatingLinearModel(const FitWorkspace& ws) {
  p_.PrintAt(6, 5, RouteModelTitle(ws.RouteCode));
  p_.PrintAt(7, 5, CompartmentTitle(ws.ModelNo));
}

void AutoScreen::ExtravascularEstimated(const FitWorkspace& ws) {
  p_.Color(kYellow, kBlue);
  ShowModel(p_, ws);
}

// w runs from 1 to 3 and picks the text at w - 1; another value would index outside the table.
void AutoScreen::WeightStarted(int w) {
  p_.Color(kLightCyan, kBlue);
  p_.PrintAt(13, 5, std::string("** Weight is ") + kWeightTexts[static_cast<std::size_t>(w - 1)]);
  p_.PrintAt(8, 4, "No. of iterations :");
  p_.PrintAt(8, 25, "Sum of Squares");
}

// The workspace must already hold the first sum of squares and the precision, as both are shown
// before any iteration.
void AutoScreen::FitStarted(const FitWorkspace& ws) {
  p_.Color(kLightRed, kBlue);
  ShowIterationLine(p_, 0, ws.Wss);
  ShowPrecision(p_, ws.ConvergentPrecision);
}

void AutoScreen::BackToModelWithLag(const FitWorkspace& ws) {
  // The model number first this time.
  p_.PrintAt(4, 5, "Model No. :" + Num(ws.ModelNo));
  p_.PrintAt(5, 5, "Number of Parameters :" + Num(ws.ParamCount));
}

void AutoScreen::WeightDone(int /*w*/) { Blanks(p_, 10, 3, 35); }

void AutoScreen::MomentsComputed(const MomentsResult& moments) {
  BlankPromptLines(p_);
  BlankLeftPanel(p_, 8, 19);
  p_.Color(kLightCyan, kBlue);
  p_.PrintAt(5, 4, " ** Statistical Moments ** ");
  // When the moments fail, the title stands without values.
  if (moments.ok()) ShowMomentValues(p_, moments, 8);
}

void AutoScreen::GroupDone(int /*g*/) {
  BlankRightPanel(p_, 4, 22);
  BlankLeftPanel(p_, 3, 19);
}

}  // namespace felk::autocomp
