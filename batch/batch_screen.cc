/*
 * Turns the events of a subject's computation into output at fixed screen places. Colour is state
 * shared by the methods: EstimatingLinearModel, WeightsSet, FitStarted and Storing set none and
 * print in the one left before them, which is light cyan after SubjectStarted. A method that
 * changes the colour therefore affects what the next ones show.
 */
#include "batch/batch_screen.h"

#include <array>
#include <string>

#include "screens/compute_screen.h"
#include "study_files/number_text.h"

namespace felk::batch {
namespace {

using namespace compute;

constexpr DataListFormat kDataList = {"No.           Time           Conc.", "##         ",
                                      "####.##        ", "####.##"};
// Indexed by WeightCode 0 to 2. The texts are padded to one width, so a short one covers a longer
// one left from an earlier subject.
constexpr std::array<const char*, 3> kWeightTexts = {"1          ", "1/C        ",
                                                     "1/(C*C)    "};

std::string Num(int value) { return FreeNumber(static_cast<float>(value)); }

}  // namespace

void BatchScreen::CurveLoaded(const FitWorkspace& ws) {
  BlankRightPanel(p_, 3, 22);
  // Clearing starts at row 8, so the headings above stay until SubjectStarted writes over them.
  BlankLeftPanel(p_, 8, 19);
  ShowDataList(p_, ws, kDataList);
}

void BatchScreen::SubjectStarted(int g, int j, const FitWorkspace& ws) {
  p_.Color(kYellow, kBlue);
  p_.PrintAt(3, 4, "Group No. :" + Num(g));
  p_.PrintAt(4, 4, "Model No. :" + Num(ws.ModelNo));
  p_.Color(kLightMagenta, kBlue);
  p_.PrintAt(3, 18, "Subject No. :" + Num(j));
  p_.PrintAt(5, 4, std::string("Weighing Factor :") +
                       kWeightTexts[static_cast<std::size_t>(ws.WeightCode)]);
  p_.Color(kLightCyan, kBlue);
}

void BatchScreen::TooFewMmPoints() {
  p_.Color(kLightMagenta + kBlink, kBlue);
  p_.PrintAt(1, 30, "** MODEL SELECTION ERROR **");
  // Without this return to light cyan, the next lines printed would blink in magenta.
  p_.Color(kLightCyan, kBlue);
  p_.Beep();
}

void BatchScreen::EstimatingLinearModel(const FitWorkspace& ws) {
  p_.PrintAt(6, 4, "Number of Parameters :" + Num(ws.ParamCount));
}

void BatchScreen::WeightsSet() {
  p_.PrintAt(8, 4, "No of iterations  : ");
  p_.PrintAt(8, 25, "Sum of Squares");
}

void BatchScreen::FitStarted(const FitWorkspace& ws) {
  ShowIterationLine(p_, 0, ws.Wss);
  ShowPrecision(p_, ws.ConvergentPrecision);
}

void BatchScreen::Storing(int record_no) { p_.PrintAt(17, 4, "code2%:" + Num(record_no)); }

void BatchScreen::MomentsComputed(const MomentsResult& moments) {
  BlankLeftPanel(p_, 3, 19);
  p_.Color(kLightCyan, kBlue);
  p_.PrintAt(8, 4, " **  Statistical Moments  **  ");
  // When the moments failed, the title stands alone with no values below it.
  if (moments.ok()) ShowMomentValues(p_, moments, 10);
}

}  // namespace felk::batch
