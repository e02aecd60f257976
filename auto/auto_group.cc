/*
 * Computes a study one dosage group after another and stores the outcome in the results file. For
 * a group, Run loads the mean curve, tests it for nonlinear kinetics, fits the chosen models at
 * three weights through FitWeight, stores a record per fit through StoreFit and ends with
 * StoreMoments. The workspace carries parameters, model number and weight from step to step, so
 * the order of the steps matters. Group 1 also sets the kinetics and the record layout in the
 * shared AutoStudy, so it must be computed before the other groups.
 */
#include "auto/auto_group.h"

#include <array>

#include "auto/auto_models.h"
#include "auto/auto_progress.h"
#include "auto/compute_screen.h"
#include "auto/fit_sequence.h"
#include "auto/study_access.h"
#include "engine/curve_stripping.h"
#include "engine/initial_estimate.h"
#include "engine/models.h"
#include "engine/moments.h"
#include "engine/objective.h"
#include "engine/results_writer.h"
#include "study_files/number_text.h"
#include "study_files/results_run.h"

namespace felk::autocomp {
namespace {

using namespace compute;

constexpr float kAutoPrecision = 0.001f;
constexpr DataListFormat kDataList = {"No.        Time          Conc. ", "##        ",
                                      "####.##        ", "####.##"};
// Padded to 13 characters each, so that a shorter text wipes out the longer one of an earlier
// weight.
constexpr std::array<const char*, 3> kWeightTexts = {"1 **         ", "1/C  **      ",
                                                     "1/(C*C)  **  "};

class GroupComputation {
 public:
  GroupComputation(Platform& p, AutoStudy& study, int g)
      : p_(p), study_(study), g_(g), progress_(p) {}

  Status Run();

 private:
  void ShowModel();
  void ShowModelAgain();
  // Steps of one weight; returns false when the fit cannot be carried out.
  bool FitWeight(int w, int& algorithm_code);
  Status StoreFit(int w, bool ok, int algorithm_code);
  Status StoreMoments();

  Platform& p_;
  AutoStudy& study_;
  const int g_;
  AutoProgress progress_;
  FitWorkspace ws_;
  bool nonlinear_ = false;
  bool mm_estimated_ = false;  // the group's Michaelis-Menten estimates exist
  ParamArray stripping_{};
  // Set by StoreFit for failed fits too; StoreMoments builds its record on it.
  ResultsRecord last_fit_;
};

void GroupComputation::ShowModel() {
  p_.PrintAt(5, 5, "Number of Parameters :" + FreeNumber(static_cast<float>(ws_.ParamCount)));
  p_.PrintAt(4, 5, "Model No. :" + FreeNumber(static_cast<float>(ws_.ModelNo)));
}

void GroupComputation::ShowModelAgain() {
  p_.PrintAt(4, 5, "Model No. :" + FreeNumber(static_cast<float>(ws_.ModelNo)));
  p_.PrintAt(5, 5, "Number of Parameters :" + FreeNumber(static_cast<float>(ws_.ParamCount)));
}

bool GroupComputation::FitWeight(int w, int& algorithm_code) {
  ws_.WeightCode = w - 1;
  if (!nonlinear_) {
    p_.PrintAt(6, 5, RouteModelTitle(ws_.RouteCode));
    p_.PrintAt(7, 5, CompartmentTitle(ws_.ModelNo));
    EstimateOptions rules;
    rules.AutomaticRules = true;
    const InitialEstimate estimate = EstimateInitialValues(ws_, rules);
    if (estimate.Failed()) return false;
    stripping_ = StrippingEstimatesOf(estimate.BestTerms.Terms);
    // A negative lag time turns model 6 into model 7 during the estimate, so the heading drawn by
    // Run may be out of date here.
    if (ws_.RouteCode == 2) {
      p_.Color(kYellow, kBlue);
      ShowModel();
    }
  } else if (!mm_estimated_) {
    return false;
  }
  // The start values, copied before the evaluation and the fit work on the workspace. A linear
  // group needs no restoring after a failure because each weight estimates afresh.
  const ParamArray saved = ws_.Params;
  SetWeights(ws_);
  p_.Color(kLightCyan, kBlue);
  p_.PrintAt(13, 5, std::string("** Weight is ") + kWeightTexts[static_cast<std::size_t>(w - 1)]);
  p_.PrintAt(8, 4, "No. of iterations :");
  p_.PrintAt(8, 25, "Sum of Squares");
  if (!FirstEvaluation(ws_)) return false;
  ws_.IterationCount = 0;
  p_.Color(kLightRed, kBlue);
  ShowIterationLine(p_, 0, ws_.Wss);
  ws_.ConvergentPrecision = kAutoPrecision;
  ShowPrecision(p_, ws_.ConvergentPrecision);
  const FitRun run =
      FitMarquardtThenSimplex(ws_, ProgramVariant::Automatic, progress_, saved, stripping_);
  algorithm_code = run.AlgorithmCode;
  // A Michaelis-Menten group starts each weight from the previous result; after a failure it
  // starts from the values this weight started from.
  if (!run.Ok && nonlinear_) ws_.Params = saved;
  return run.Ok;
}

// The algorithm code matters only when ok is true, since FitWeight can return false before setting
// it.
Status GroupComputation::StoreFit(int w, bool ok, int algorithm_code) {
  const int c = CompartmentCount(ws_.ModelNo);
  last_fit_ = ok ? FitResultsRecord(ws_, g_, algorithm_code) : FailureResultsRecord(ws_, g_, c);
  // The place depends on the compartment count, so models 6 and 7 share a record. On route 0,
  // group 2, weight 3 and two compartments give 9 + 6 + 2 = record 17.
  return StoreRecord(study_.ResultsFile, study_.Layout.MeanFitRecord(g_, w, c), last_fit_);
}

Status GroupComputation::StoreMoments() {
  BlankPromptLines(p_);
  BlankLeftPanel(p_, 8, 19);
  p_.Color(kLightCyan, kBlue);
  p_.PrintAt(5, 4, " ** Statistical Moments ** ");
  const MomentsResult moments = StatisticalMoments(ws_);
  if (moments.ok()) ShowMomentValues(p_, moments, 8);
  // The other fields hold what the group's last fit left, with the model one step past it.
  ResultsRecord base = last_fit_;
  // After the models 1 to 3 of route 0 this is 4. A Michaelis-Menten group leaves the loop before
  // the step and keeps its own number.
  base.ModelNo = ws_.ModelNo;
  return StoreRecord(study_.ResultsFile, study_.Layout.MeanMomentRecord(g_),
                     MomentResultsRecord(moments, base, g_));
}

Status GroupComputation::Run() {
  const int route = study_.Title.RouteCode;
  ws_.RouteCode = route;
  p_.PrintAt(3, 5, "Group No. :" + FreeNumber(static_cast<float>(g_)));
  CtRecord record;
  if (Status loaded = LoadCurve(study_.DataFile, g_, record); !loaded) return loaded;
  PutCurve(record, ws_);
  // The list's rows are blanked in the list's colour.
  p_.Color(kLightRed, kBlue);
  BlankRightPanel(p_, 4, 22);
  ShowDataList(p_, ws_, kDataList);
  p_.Color(kLightGreen, kBlue);

  ws_.InitialAmount = ws_.Dose;
  ws_.Times[0] = 0;
  // The nonlinearity test runs with the three parameters of a Michaelis-Menten model; the count
  // for the fits is set further down, once the kind is known.
  ws_.ParamCount = 3;
  const NonlinearityVerdict verdict = NonlinearityTest(ws_);
  if (verdict.Estimate.Status == MmEstimateStatus::TooFewPoints) {
    p_.PrintAt(21, 3, kTooFewMmPointsMessage);
  }
  if (g_ == 1) {
    study_.Kind = verdict.Kind;
    // Models 10 and 1 merely tell the two kinds apart here. On route 0 they lead to three and nine
    // fits per group, so with two groups the moments start at record 7 or 19.
    const int model_of_record_1 = verdict.Kind == Kinetics::MichaelisMenten ? 10 : 1;
    study_.Layout = MakeResultsLayout(study_.Title, FitsPerGroupFor(model_of_record_1, route));
  }
  // The study's kind is used, not this group's verdict, because the layout was sized for it. A
  // later group without Michaelis-Menten estimates then gets three failure records.
  nonlinear_ = study_.Kind == Kinetics::MichaelisMenten;
  const LinearModelPlan& plan = LinearModelsOf(route);
  ws_.NonlinearKinetics = nonlinear_;
  if (nonlinear_) {
    ws_.ModelNo = MichaelisMentenModelOf(route);
    ws_.ParamCount = ModelParamCount(ws_.ModelNo, route);
    mm_estimated_ = verdict.Estimate.Estimated();
    ApplyMmEstimate(verdict.Estimate, ws_);
  } else {
    ws_.ModelNo = plan.FirstModel;
    ws_.ParamCount = plan.FirstParamCount;
  }

  // Route 0 runs models 1, 2, 3 with 2, 4, 6 parameters and stops at 4; route 2 runs 6 and 8 with
  // 4 and 6 parameters and stops at 10.
  for (;;) {
    Blanks(p_, 5, 4, 30);
    ShowModel();
    for (int w = 1; w <= 3; ++w) {
      int algorithm_code = 1;
      const bool ok = FitWeight(w, algorithm_code);
      if (Status stored = StoreFit(w, ok, algorithm_code); !stored) return stored;
      // This must follow StoreFit, which records the model really fitted. It is needed after the
      // third weight too: the step of 2 has to start from 6 to reach 8, while 7 would lead to 9.
      if (!nonlinear_ && (ws_.ModelNo == 7 || ws_.ModelNo == 9)) {
        // Back to the model with lag for the next weight.
        --ws_.ModelNo;
        ++ws_.ParamCount;
        ShowModelAgain();
      }
      Blanks(p_, 10, 3, 35);
    }
    if (nonlinear_) break;
    ws_.ModelNo += plan.Step;
    ws_.ParamCount += 2;
    if (ws_.ModelNo > plan.LastModel) break;
  }

  if (Status stored = StoreMoments(); !stored) return stored;
  BlankRightPanel(p_, 4, 22);
  BlankLeftPanel(p_, 3, 19);
  return Status::Ok();
}

}  // namespace

Status ComputeGroup(Platform& p, AutoStudy& study, int g) {
  return GroupComputation(p, study, g).Run();
}

Status ComputeStudy(Platform& p, AutoStudy& study, const std::function<void(int)>& after_group) {
  return InResultsRun(study.ResultsFile, [&] {
    // The first failure ends the study, and the callback runs only once a group's fits and moments
    // are stored.
    for (int g = 1; g <= study.Title.GroupCount; ++g) {
      if (Status computed = ComputeGroup(p, study, g); !computed) return computed;
      if (after_group) after_group(g);
    }
    return Status::Ok();
  });
}

}  // namespace felk::autocomp
