#include "compute/batch_subject.h"

#include "codes/study_codes.h"
#include "compute/batch_layout.h"
#include "compute/fit_sequence.h"
#include "compute/study_access.h"
#include "engine/curve_stripping.h"
#include "engine/initial_estimate.h"
#include "engine/mm_estimate.h"
#include "engine/mm_starts.h"
#include "engine/models.h"
#include "engine/moments.h"
#include "engine/objective.h"
#include "compute/results_writer.h"
#include "study_files/results_run.h"

namespace felk::batch {
namespace {

using namespace compute;

constexpr float kBatchPrecision = 0.001f;

class SubjectComputation {
 public:
  SubjectComputation(const BatchStudy& study, int g, int j, int data_no, BatchObserver& observer)
      : study_(study), g_(g), j_(j), data_no_(data_no), observer_(observer) {}

  Status Run();

 private:
  // Initial estimates into ws_.Params; false stores a failure.
  bool Estimate(ParamArray& stripping);
  bool Fit(int& algorithm_code);
  Status Store(int record_no, const ResultsRecord& record);

  const BatchStudy& study_;
  const int g_, j_, data_no_;
  BatchObserver& observer_;
  FitWorkspace ws_;
};

bool SubjectComputation::Estimate(ParamArray& stripping) {
  if (IsNonlinearModel(ws_.ModelNo)) {
    const MmEstimateResult estimate = MmEstimate(ws_);
    if (estimate.Status == MmEstimateStatus::TooFewPoints) {
      observer_.TooFewMmPoints();
      return false;
    }
    // An impossible estimate (Km or Vm <= 0 on noisy data) gives way to the fallback starts.
    return ChooseMmStart(ws_, estimate);
  }
  observer_.EstimatingLinearModel(ws_);
  EstimateOptions rules;
  rules.AutomaticRules = true;
  const InitialEstimate estimate = EstimateInitialValues(ws_, rules);
  if (estimate.Failed()) return false;
  stripping = StrippingEstimatesOf(estimate.BestTerms.Terms);
  return true;
}

bool SubjectComputation::Fit(int& algorithm_code) {
  ParamArray stripping{};
  const int requested_model = ws_.ModelNo;
  if (!Estimate(stripping)) return false;
  const ParamArray saved = ws_.Params;
  SetWeights(ws_);
  observer_.WeightsSet();
  if (!FirstEvaluation(ws_)) return false;
  ws_.IterationCount = 0;
  ws_.ConvergentPrecision = kBatchPrecision;
  observer_.FitStarted(ws_);
  const FitRun run =
      FitMarquardtThenSimplex(ws_, ProgramVariant::Batch, observer_.Progress(), saved, stripping,
                              requested_model);
  algorithm_code = run.AlgorithmCode;
  return run.Ok;
}

Status SubjectComputation::Store(int record_no, const ResultsRecord& record) {
  observer_.Storing(record_no);
  return StoreRecord(study_.ResultsFile, record_no, record);
}

Status SubjectComputation::Run() {
  CtRecord record;
  if (Status loaded = ReadCurveRecord(study_.DataFile, data_no_, record); !loaded) return loaded;
  ws_.RouteCode = record.RouteCode;
  PutCurve(record, ws_);
  observer_.CurveLoaded(ws_);

  const GroupChoice& choice = study_.Choices[static_cast<std::size_t>(g_ - 1)];
  ws_.ModelNo = choice.ModelNo;
  ws_.WeightCode = choice.WeightCode;
  ws_.NonlinearKinetics = IsNonlinearModel(ws_.ModelNo);
  ws_.ParamCount = ModelParamCount(ws_.ModelNo, ws_.RouteCode);
  ws_.InitialAmount = ws_.RouteCode == kIntravenous ? ws_.Dose : 0;
  observer_.SubjectStarted(g_, j_, ws_);

  int algorithm_code = 1;
  const bool ok = Fit(algorithm_code);
  const ResultsRecord fit = ok ? FitResultsRecord(ws_, data_no_, algorithm_code)
                               : FailureResultsRecord(ws_, data_no_, 0);
  const int fit_record = study_.Layout.SubjectFitRecord(g_, j_);
  if (Status stored = Store(fit_record, fit); !stored) return stored;

  const MomentsResult moments = StatisticalMoments(ws_);
  observer_.MomentsComputed(moments);
  if (Status stored = Store(study_.Layout.SubjectMomentRecord(g_, j_),
                            MomentResultsRecord(moments, fit, data_no_));
      !stored) {
    return stored;
  }
  observer_.SubjectDone(data_no_);
  return Status::Ok();
}

}  // namespace

Status ComputeSubject(const BatchStudy& study, int g, int j, int data_no,
                      BatchObserver& observer) {
  return SubjectComputation(study, g, j, data_no, observer).Run();
}

Status ComputeAllSubjects(BatchStudy& study, BatchObserver& observer) {
  return InResultsRun(study.ResultsFile, [&] {
    study.Layout = BatchResultsLayout(study.Title, study.Choices, study.ResultsFile);
    const int groups = study.Title.GroupCount;
    int data_no = groups + 1;
    for (int g = 1; g <= groups; ++g) {
      const int subjects = study.Title.GroupTable[static_cast<std::size_t>(g - 1)].SubjectCount;
      for (int j = 1; j <= subjects; ++j, ++data_no) {
        if (Status computed = ComputeSubject(study, g, j, data_no, observer); !computed) {
          return computed;
        }
      }
    }
    return Status::Ok();
  });
}

}  // namespace felk::batch
