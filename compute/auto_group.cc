#include "compute/auto_group.h"

#include <array>

#include "codes/study_codes.h"
#include "compute/auto_models.h"
#include "compute/fit_step.h"
#include "compute/study_access.h"
#include "engine/curve_stripping.h"
#include "engine/initial_estimate.h"
#include "engine/model_catalog.h"
#include "engine/models.h"
#include "engine/mm_starts.h"
#include "engine/moments.h"
#include "engine/objective.h"
#include "compute/results_writer.h"
#include "study_files/results_run.h"

namespace felk::autocomp {
namespace {

using namespace compute;

class GroupComputation {
 public:
  GroupComputation(AutoStudy& study, int g, AutoObserver& observer)
      : study_(study), g_(g), observer_(observer) {}

  Status Run();

 private:
  // Steps of one weight; not Ok when the fit cannot be carried out.
  FitRun FitWeight(int w);
  Status StoreFit(int w, const FitRun& run);
  Status StoreMoments();

  AutoStudy& study_;
  const int g_;
  AutoObserver& observer_;
  FitWorkspace ws_;
  bool nonlinear_ = false;
  bool mm_estimated_ = false;  // the group's Michaelis-Menten estimates exist
  ParamArray stripping_{};
  // Kept after each weight because the moments record is built on the group's last fit record,
  // even when that one records a failure.
  ResultsRecord last_fit_;
};

// The automatic observer seen by the fit step of weight w.
class WeightWatch : public FitStepObserver {
 public:
  WeightWatch(AutoObserver& observer, int w) : observer_(observer), w_(w) {}
  void WeightsSet() override { observer_.WeightStarted(w_); }
  void FitStarted(const FitWorkspace& ws) override { observer_.FitStarted(ws); }
  FitProgress& Progress() override { return observer_.Progress(); }

 private:
  AutoObserver& observer_;
  const int w_;
};

FitRun GroupComputation::FitWeight(int w) {
  ws_.WeightCode = w - 1;
  const int requested_model = ws_.ModelNo;
  if (!nonlinear_) {
    observer_.EstimatingLinearModel(ws_);
    if (std::string why = EstimateLinearModel(ws_, stripping_); !why.empty()) {
      return NotFitted(std::move(why));
    }
    if (ws_.RouteCode == kExtravascular) observer_.ExtravascularEstimated(ws_);
  } else if (!mm_estimated_) {
    return NotFitted("no Michaelis-Menten estimates from the group's mean data");
  }
  const ParamArray saved = ws_.Params;
  WeightWatch watch(observer_, w);
  const FitRun run =
      RunFitStep(ws_, ProgramVariant::Automatic, stripping_, requested_model, watch);
  // A Michaelis-Menten group starts each weight from the previous result; after a failure it
  // starts from the values this weight started from.
  if (!run.Ok && nonlinear_) ws_.Params = saved;
  return run;
}

Status GroupComputation::StoreFit(int w, const FitRun& run) {
  const int c = CompartmentsOf(ws_.ModelNo);
  last_fit_ = run.Ok ? FitResultsRecord(ws_, g_, run.AlgorithmCode)
                     : FailureResultsRecord(ws_, g_, c);
  const int record_no = study_.Layout.MeanFitRecord(g_, w, c);
  if (Status stored = StoreResultsRecord(study_.ResultsFile, record_no, last_fit_); !stored) {
    return stored;
  }
  if (last_fit_.AlgorithmCode == kAlgorithmFailed) {
    observer_.FailureStored(record_no, run.Ok ? kNotFiniteReason : run.Reason);
  }
  return Status::Ok();
}

Status GroupComputation::StoreMoments() {
  const MomentsResult moments = StatisticalMoments(ws_);
  observer_.MomentsComputed(moments);
  // The other fields hold what the group's last fit left, with the model one step past it.
  ResultsRecord base = last_fit_;
  base.ModelNo = ws_.ModelNo;
  const ResultsRecord record = MomentResultsRecord(moments, base, g_);
  const int record_no = study_.Layout.MeanMomentRecord(g_);
  if (Status stored = StoreResultsRecord(study_.ResultsFile, record_no, record); !stored) {
    return stored;
  }
  if (record.AlgorithmCode == kAlgorithmFailed) {
    observer_.FailureStored(record_no, MomentsFailureReason(moments));
  }
  return Status::Ok();
}

Status GroupComputation::Run() {
  const int route = study_.Title.RouteCode;
  ws_.RouteCode = route;
  observer_.GroupStarted(g_);
  CtRecord record;
  if (Status loaded = ReadCurveRecord(study_, g_, record); !loaded) return loaded;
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
  // A linear group fits the route's models from the fewest compartments up.
  const RouteModels linear = LinearModelsOfRoute(route);
  int next_linear = 0;
  if (nonlinear_) {
    ws_.ModelNo = MichaelisMentenModelOfRoute(route);
    ws_.ParamCount = ModelParamCount(ws_.ModelNo, route);
    // The estimate, or the fallback starts where it is impossible (ranked under weight 1).
    ws_.WeightCode = 0;
    mm_estimated_ = ChooseMmStart(ws_, verdict.Estimate);
  } else if (linear.Count > 0) {
    ws_.ModelNo = linear.Models[0];
    ws_.ParamCount = FindModel(ws_.ModelNo)->ParamCount;
  }

  for (;;) {
    observer_.ModelStarted(ws_);
    for (int w = 1; w <= 3; ++w) {
      const FitRun run = FitWeight(w);
      if (Status stored = StoreFit(w, run); !stored) return stored;
      if (!nonlinear_ && WithLagOf(ws_.ModelNo) != kNoModel) {
        // Back to the model with lag for the next weight.
        ws_.ModelNo = WithLagOf(ws_.ModelNo);
        ++ws_.ParamCount;
        observer_.BackToModelWithLag(ws_);
      }
      observer_.WeightDone(w);
    }
    if (nonlinear_) break;
    if (++next_linear >= linear.Count) {
      // The moments record keeps the model one step past the last one, as the files do.
      if (linear.Count >= 2)
        ws_.ModelNo += ws_.ModelNo - linear.Models[static_cast<std::size_t>(linear.Count - 2)];
      ws_.ParamCount += 2;
      break;
    }
    ws_.ModelNo = linear.Models[static_cast<std::size_t>(next_linear)];
    ws_.ParamCount = FindModel(ws_.ModelNo)->ParamCount;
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
