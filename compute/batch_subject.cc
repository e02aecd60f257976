/*
 * Turns one subject's concentration curve into two stored records, one for the fit and one for the
 * moments. A subject's run loads the curve into a single workspace, selects the group's model and
 * weight, estimates, fits and stores, then computes the moments from the same workspace. The run
 * over all subjects shares one loaded data file and one open results file, while a single subject
 * goes through the file paths each time. A fit that fails becomes a failure record and the run
 * goes on; only a failed read or write ends it.
 */
#include "compute/batch_subject.h"

#include "codes/study_codes.h"
#include "compute/batch_layout.h"
#include "compute/fit_step.h"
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

// The study's data and results files, opened once for a run over all subjects: the data file
// read whole (unless the study holds it so already), the results file held open.
struct OpenStudy {
  // Loaded only when the study brings no data of its own. Data then points into this same object,
  // so an OpenStudy must not be copied or moved once Data is set.
  DataFile OwnData;
  const DataFile* Data = nullptr;
  ResultsFile Results;
};

class SubjectComputation {
 public:
  // Without `open` each read and each store opens its file for itself.
  SubjectComputation(const BatchStudy& study, int g, int j, int data_no, BatchObserver& observer,
                     OpenStudy* open = nullptr)
      : study_(study), g_(g), j_(j), data_no_(data_no), observer_(observer), open_(open) {}

  Status Run();

 private:
  // Initial estimates into ws_.Params; empty when made, else why not (a failure is stored).
  std::string Estimate(ParamArray& stripping);
  FitRun Fit();
  Status Store(int record_no, const ResultsRecord& record);

  const BatchStudy& study_;
  const int g_, j_, data_no_;
  BatchObserver& observer_;
  // Null for a subject computed alone; otherwise it must outlive this object, which does not own
  // it.
  OpenStudy* const open_;
  FitWorkspace ws_;
};

// The batch observer seen by the fit step.
class SubjectWatch : public FitStepObserver {
 public:
  explicit SubjectWatch(BatchObserver& observer) : observer_(observer) {}
  void WeightsSet() override { observer_.WeightsSet(); }
  void FitStarted(const FitWorkspace& ws) override { observer_.FitStarted(ws); }
  FitProgress& Progress() override { return observer_.Progress(); }

 private:
  BatchObserver& observer_;
};

// Works on the model already selected in ws_. The Michaelis-Menten branch leaves stripping as the
// caller zeroed it, since only the linear estimates receive it.
std::string SubjectComputation::Estimate(ParamArray& stripping) {
  if (IsNonlinearModel(ws_.ModelNo)) {
    const MmEstimateResult estimate = MmEstimate(ws_);
    if (estimate.Status == MmEstimateStatus::TooFewPoints) {
      observer_.TooFewMmPoints();
      return "too few points in the later half for the Michaelis-Menten estimates";
    }
    // An impossible estimate (Km or Vm <= 0 on noisy data) gives way to the fallback starts.
    if (!ChooseMmStart(ws_, estimate)) return "no Michaelis-Menten estimates";
    return "";
  }
  observer_.EstimatingLinearModel(ws_);
  return EstimateLinearModel(ws_, stripping);
}

FitRun SubjectComputation::Fit() {
  ParamArray stripping{};
  // Read before Estimate gets ws_, so the fit step is told the group's chosen model whatever the
  // estimates leave in ws_.ModelNo.
  const int requested_model = ws_.ModelNo;
  if (std::string why = Estimate(stripping); !why.empty()) return NotFitted(std::move(why));
  SubjectWatch watch(observer_);
  return RunFitStep(ws_, ProgramVariant::Batch, stripping, requested_model, watch);
}

Status SubjectComputation::Store(int record_no, const ResultsRecord& record) {
  observer_.Storing(record_no);
  if (open_ == nullptr) return StoreResultsRecord(study_.ResultsFile, record_no, record);
  // Record numbers start at 1. This path writes straight to the open file, so the number is
  // checked here first.
  if (record_no < 1) return Status::Error(kBadRecordNo);
  return open_->Results.Write(record_no, record);
}

// Returns an error only when the curve cannot be read or a record cannot be stored. The moments
// are computed and stored even after a failed fit.
Status SubjectComputation::Run() {
  CtRecord record;
  if (Status loaded = open_ != nullptr
                          ? ReadCurveRecord(*open_->Data, study_.DataFile, data_no_, record)
                          : ReadCurveRecord(study_.DataFile, data_no_, record);
      !loaded) {
    return loaded;
  }
  // The next subject's record, far from the cache after a whole file was read, is fetched
  // while this one is fitted.
  if (open_ != nullptr) open_->Data->Prefetch(data_no_ + 1);
  // The route comes from the subject's own data record, not from the study title.
  ws_.RouteCode = record.RouteCode;
  PutCurve(record, ws_);
  observer_.CurveLoaded(ws_);

  const GroupChoice& choice = study_.Choices[static_cast<std::size_t>(g_ - 1)];
  SelectModel(ws_, choice.ModelNo);
  ws_.WeightCode = choice.WeightCode;
  observer_.SubjectStarted(g_, j_, ws_);

  const FitRun run = Fit();
  const ResultsRecord fit = run.Ok ? FitResultsRecord(ws_, data_no_, run.AlgorithmCode)
                                   : FailureResultsRecord(ws_, data_no_, 0);
  const int fit_record = study_.Layout.SubjectFitRecord(g_, j_);
  if (Status stored = Store(fit_record, fit); !stored) return stored;
  // The record can be marked failed although the run ended Ok; run.Reason then does not apply and
  // kNotFiniteReason is reported instead.
  if (fit.AlgorithmCode == kAlgorithmFailed) {
    observer_.FailureStored(fit_record, run.Ok ? kNotFiniteReason : run.Reason);
  }

  const MomentsResult moments = StatisticalMoments(ws_);
  observer_.MomentsComputed(moments);
  // The fit record, failed or not, is the base from which the moments record is built.
  const ResultsRecord moment_record = MomentResultsRecord(moments, fit, data_no_);
  const int moment_no = study_.Layout.SubjectMomentRecord(g_, j_);
  if (Status stored = Store(moment_no, moment_record); !stored) return stored;
  if (moment_record.AlgorithmCode == kAlgorithmFailed) {
    observer_.FailureStored(moment_no, MomentsFailureReason(moments));
  }
  observer_.SubjectDone(data_no_);
  return Status::Ok();
}

}  // namespace

// Uses study.Layout as the caller left it, so the layout must be set beforehand.
Status ComputeSubject(const BatchStudy& study, int g, int j, int data_no,
                      BatchObserver& observer) {
  return SubjectComputation(study, g, j, data_no, observer).Run();
}

Status ComputeAllSubjects(BatchStudy& study, BatchObserver& observer) {
  return InResultsRun(study.ResultsFile, [&] {
    // Replaces whatever layout the study held, once and before the first store, so every subject
    // of the run is placed by the same layout.
    study.Layout = BatchResultsLayout(study.Title, study.Choices, study.ResultsFile);
    const int groups = study.Title.GroupCount;
    OpenStudy open;
    open.Data = study.LoadedData;
    if (open.Data == nullptr) {
      if (Status loaded = open.OwnData.LoadForReading(study.DataFile); !loaded) return loaded;
      open.Data = &open.OwnData;
    }
    if (Status opened = open.Results.Open(study.ResultsFile); !opened) return opened;
    // The groups' mean curves occupy the first data records and the subjects follow, numbered on
    // across groups. With 2 groups of 3 and 4 subjects, group 1 reads records 3 to 5 and group 2
    // reads 6 to 9.
    int data_no = groups + 1;
    for (int g = 1; g <= groups; ++g) {
      const int subjects = study.Title.GroupTable[static_cast<std::size_t>(g - 1)].SubjectCount;
      for (int j = 1; j <= subjects; ++j, ++data_no) {
        if (Status computed = SubjectComputation(study, g, j, data_no, observer, &open).Run();
            !computed) {
          return computed;
        }
      }
    }
    return Status::Ok();
  });
}

}  // namespace felk::batch
