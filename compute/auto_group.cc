#include "compute/auto_group.h"

#include <array>

#include "codes/study_codes.h"
#include "compute/auto_models.h"
#include "compute/fit_sequence.h"
#include "compute/study_access.h"
#include "engine/curve_stripping.h"
#include "engine/initial_estimate.h"
#include "engine/models.h"
#include "engine/mm_starts.h"
#include "engine/moments.h"
#include "engine/objective.h"
#include "compute/results_writer.h"
#include "study_files/results_run.h"

namespace felk::autocomp {
namespace {

using namespace compute;

constexpr float kAutoPrecision = 0.001f;

class GroupComputation {
 public:
  GroupComputation(AutoStudy& study, int g, AutoObserver& observer)
      : study_(study), g_(g), observer_(observer) {}

  Status Run();

 private:
  // Steps of one weight; returns false when the fit cannot be carried out.
  bool FitWeight(int w, int& algorithm_code);
  Status StoreFit(int w, bool ok, int algorithm_code);
  Status StoreMoments();

  AutoStudy& study_;
  const int g_;
  AutoObserver& observer_;
  FitWorkspace ws_;
  bool nonlinear_ = false;
  bool mm_estimated_ = false;  // the group's Michaelis-Menten estimates exist
  ParamArray stripping_{};
  ResultsRecord last_fit_;
};

bool GroupComputation::FitWeight(int w, int& algorithm_code) {
  ws_.WeightCode = w - 1;
  const int requested_model = ws_.ModelNo;
  if (!nonlinear_) {
    observer_.EstimatingLinearModel(ws_);
    EstimateOptions rules;
    rules.AutomaticRules = true;
    const InitialEstimate estimate = EstimateInitialValues(ws_, rules);
    if (estimate.Failed()) return false;
    stripping_ = StrippingEstimatesOf(estimate.BestTerms.Terms);
    if (ws_.RouteCode == kExtravascular) observer_.ExtravascularEstimated(ws_);
  } else if (!mm_estimated_) {
    return false;
  }
  const ParamArray saved = ws_.Params;
  SetWeights(ws_);
  observer_.WeightStarted(w);
  if (!FirstEvaluation(ws_)) return false;
  ws_.IterationCount = 0;
  ws_.ConvergentPrecision = kAutoPrecision;
  observer_.FitStarted(ws_);
  const FitRun run = FitMarquardtThenSimplex(ws_, ProgramVariant::Automatic,
                                             observer_.Progress(), saved, stripping_,
                                             requested_model);
  algorithm_code = run.AlgorithmCode;
  // A Michaelis-Menten group starts each weight from the previous result; after a failure it
  // starts from the values this weight started from.
  if (!run.Ok && nonlinear_) ws_.Params = saved;
  return run.Ok;
}

Status GroupComputation::StoreFit(int w, bool ok, int algorithm_code) {
  const int c = CompartmentCount(ws_.ModelNo);
  last_fit_ = ok ? FitResultsRecord(ws_, g_, algorithm_code) : FailureResultsRecord(ws_, g_, c);
  return StoreRecord(study_.ResultsFile, study_.Layout.MeanFitRecord(g_, w, c), last_fit_);
}

Status GroupComputation::StoreMoments() {
  const MomentsResult moments = StatisticalMoments(ws_);
  observer_.MomentsComputed(moments);
  // The other fields hold what the group's last fit left, with the model one step past it.
  ResultsRecord base = last_fit_;
  base.ModelNo = ws_.ModelNo;
  return StoreRecord(study_.ResultsFile, study_.Layout.MeanMomentRecord(g_),
                     MomentResultsRecord(moments, base, g_));
}

Status GroupComputation::Run() {
  const int route = study_.Title.RouteCode;
  ws_.RouteCode = route;
  observer_.GroupStarted(g_);
  CtRecord record;
  if (Status loaded = ReadCurveRecord(study_.DataFile, g_, record); !loaded) return loaded;
  PutCurve(record, ws_);
  observer_.CurveLoaded(ws_);

  ws_.InitialAmount = ws_.Dose;
  ws_.Times[0] = 0;
  ws_.ParamCount = 3;
  const NonlinearityVerdict verdict = NonlinearityTest(ws_);
  if (verdict.Estimate.Status == MmEstimateStatus::TooFewPoints) {
    observer_.TooFewMmPoints();
  }
  if (g_ == 1) {
    study_.Kind = verdict.Kind;
    const int model_of_record_1 = verdict.Kind == Kinetics::MichaelisMenten ? 10 : 1;
    study_.Layout = MakeResultsLayout(study_.Title, FitsPerGroupFor(model_of_record_1, route));
  }
  nonlinear_ = study_.Kind == Kinetics::MichaelisMenten;
  const LinearModelPlan& plan = LinearModelsOf(route);
  ws_.NonlinearKinetics = nonlinear_;
  if (nonlinear_) {
    ws_.ModelNo = MichaelisMentenModelOf(route);
    ws_.ParamCount = ModelParamCount(ws_.ModelNo, route);
    // The estimate, or the fallback starts where it is impossible (ranked under weight 1).
    ws_.WeightCode = 0;
    mm_estimated_ = ChooseMmStart(ws_, verdict.Estimate);
  } else {
    ws_.ModelNo = plan.FirstModel;
    ws_.ParamCount = plan.FirstParamCount;
  }

  for (;;) {
    observer_.ModelStarted(ws_);
    for (int w = 1; w <= 3; ++w) {
      int algorithm_code = 1;
      const bool ok = FitWeight(w, algorithm_code);
      if (Status stored = StoreFit(w, ok, algorithm_code); !stored) return stored;
      if (!nonlinear_ && (ws_.ModelNo == 7 || ws_.ModelNo == 9)) {
        // Back to the model with lag for the next weight.
        --ws_.ModelNo;
        ++ws_.ParamCount;
        observer_.BackToModelWithLag(ws_);
      }
      observer_.WeightDone(w);
    }
    if (nonlinear_) break;
    ws_.ModelNo += plan.Step;
    ws_.ParamCount += 2;
    if (ws_.ModelNo > plan.LastModel) break;
  }

  if (Status stored = StoreMoments(); !stored) return stored;
  observer_.GroupDone(g_);
  return Status::Ok();
}

}  // namespace

Status ComputeGroup(AutoStudy& study, int g, AutoObserver& observer) {
  return GroupComputation(study, g, observer).Run();
}

Status ComputeStudy(AutoStudy& study, AutoObserver& observer) {
  return InResultsRun(study.ResultsFile, [&] {
    for (int g = 1; g <= study.Title.GroupCount; ++g) {
      if (Status computed = ComputeGroup(study, g, observer); !computed) return computed;
    }
    return Status::Ok();
  });
}

}  // namespace felk::autocomp
