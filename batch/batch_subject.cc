/*
 * Computes a study's subjects one after another, showing each and storing two records for it, the
 * fit and the moments. ComputeAllSubjects fixes the record layout and walks the groups;
 * SubjectComputation::Run then loads the curve, takes over the group's choices, fits, stores, and
 * does the same for the moments. The steps share the workspace ws_, so each relies on fields
 * filled before it. A failed fit is stored as a failure and the run goes on, whereas a failed load
 * or store ends it.
 */
#include "batch/batch_subject.h"

#include <array>

#include "auto/compute_screen.h"
#include "auto/fit_sequence.h"
#include "auto/study_access.h"
#include "batch/batch_layout.h"
#include "batch/batch_progress.h"
#include "engine/curve_stripping.h"
#include "engine/initial_estimate.h"
#include "engine/mm_estimate.h"
#include "engine/models.h"
#include "engine/moments.h"
#include "engine/objective.h"
#include "engine/results_writer.h"
#include "study_files/number_text.h"
#include "study_files/results_run.h"

namespace felk::batch {
namespace {

using namespace compute;

// The convergence precision each subject's fit starts from; the fitters report later changes
// through BatchProgress.
constexpr float kBatchPrecision = 0.001f;
constexpr DataListFormat kDataList = {"No.           Time           Conc.", "##         ",
                                      "####.##        ", "####.##"};
constexpr std::array<const char*, 3> kWeightTexts = {"1          ", "1/C        ",
                                                     "1/(C*C)    "};

std::string Num(int value) { return FreeNumber(static_cast<float>(value)); }

// One object serves one subject, so its workspace carries nothing over from the subject before. It
// holds references to the platform and the study, which must outlive it.
class SubjectComputation {
 public:
  SubjectComputation(Platform& p, const BatchStudy& study, int g, int j, int data_no)
      : p_(p), study_(study), g_(g), j_(j), data_no_(data_no), progress_(p) {}

  Status Run();

 private:
  void ShowHeadings();
  // Initial estimates into ws_.Params; false stores a failure.
  bool Estimate(ParamArray& stripping);
  // Returns false when the estimate, the first evaluation or the fitters fail. algorithm_code is
  // written only once the fitters have run.
  bool Fit(int& algorithm_code);
  Status Store(int record_no, const ResultsRecord& record);
  void ShowMoments(const MomentsResult& moments);

  Platform& p_;
  const BatchStudy& study_;
  // Group and subject count from 1; data_no_ is the number of the subject's curve in the data
  // file.
  const int g_, j_, data_no_;
  BatchProgress progress_;
  FitWorkspace ws_;
};

void SubjectComputation::ShowHeadings() {
  p_.Color(kYellow, kBlue);
  p_.PrintAt(3, 4, "Group No. :" + Num(g_));
  p_.PrintAt(4, 4, "Model No. :" + Num(ws_.ModelNo));
  p_.Color(kLightMagenta, kBlue);
  p_.PrintAt(3, 18, "Subject No. :" + Num(j_));
  p_.PrintAt(5, 4, std::string("Weighing Factor :") +
                       kWeightTexts[static_cast<std::size_t>(ws_.WeightCode)]);
  p_.Color(kLightCyan, kBlue);
}

bool SubjectComputation::Estimate(ParamArray& stripping) {
  // Michaelis-Menten models take their start values from their own estimate and leave `stripping`
  // at the zeros Fit gave it. Only the linear branch below fills it.
  if (IsNonlinearModel(ws_.ModelNo)) {
    const MmEstimateResult estimate = MmEstimate(ws_);
    if (estimate.Status == MmEstimateStatus::TooFewPoints) {
      p_.Color(kLightMagenta + kBlink, kBlue);
      p_.PrintAt(1, 30, "** MODEL SELECTION ERROR **");
      p_.Color(kLightCyan, kBlue);
      p_.Beep();
      return false;
    }
    if (!estimate.Estimated()) return false;
    ApplyMmEstimate(estimate, ws_);
    return true;
  }
  p_.PrintAt(6, 4, "Number of Parameters :" + Num(ws_.ParamCount));
  EstimateOptions rules;
  rules.AutomaticRules = true;
  const InitialEstimate estimate = EstimateInitialValues(ws_, rules);
  if (estimate.Failed()) return false;
  stripping = StrippingEstimatesOf(estimate.BestTerms.Terms);
  return true;
}

bool SubjectComputation::Fit(int& algorithm_code) {
  ParamArray stripping{};
  if (!Estimate(stripping)) return false;
  // ws_ is handed to the fitters to work on, so the start values are copied first and passed to
  // them separately.
  const ParamArray saved = ws_.Params;
  // The weights are set before FirstEvaluation, whose sum of squares is shown as iteration 0.
  SetWeights(ws_);
  p_.PrintAt(8, 4, "No of iterations  : ");
  p_.PrintAt(8, 25, "Sum of Squares");
  if (!FirstEvaluation(ws_)) return false;
  ws_.IterationCount = 0;
  ShowIterationLine(p_, 0, ws_.Wss);
  ws_.ConvergentPrecision = kBatchPrecision;
  ShowPrecision(p_, ws_.ConvergentPrecision);
  const FitRun run =
      FitMarquardtThenSimplex(ws_, ProgramVariant::Batch, progress_, saved, stripping);
  algorithm_code = run.AlgorithmCode;
  return run.Ok;
}

Status SubjectComputation::Store(int record_no, const ResultsRecord& record) {
  p_.PrintAt(17, 4, "code2%:" + Num(record_no));
  return StoreRecord(study_.ResultsFile, record_no, record);
}

void SubjectComputation::ShowMoments(const MomentsResult& moments) {
  BlankLeftPanel(p_, 3, 19);
  p_.Color(kLightCyan, kBlue);
  p_.PrintAt(8, 4, " **  Statistical Moments  **  ");
  if (moments.ok()) ShowMomentValues(p_, moments, 10);
}

Status SubjectComputation::Run() {
  CtRecord record;
  // Loading comes before any clearing, so a failure returns with the panels as they were and
  // nothing stored for this subject.
  if (Status loaded = LoadCurve(study_.DataFile, data_no_, record); !loaded) return loaded;
  BlankRightPanel(p_, 3, 22);
  BlankLeftPanel(p_, 8, 19);
  ws_.RouteCode = record.RouteCode;
  PutCurve(record, ws_);
  ShowDataList(p_, ws_, kDataList);

  const GroupChoice& choice = study_.Choices[static_cast<std::size_t>(g_ - 1)];
  ws_.ModelNo = choice.ModelNo;
  ws_.WeightCode = choice.WeightCode;
  ws_.NonlinearKinetics = IsNonlinearModel(ws_.ModelNo);
  // Needs both the model and the route set above: model 10 has four parameters on route 2, for
  // example.
  ws_.ParamCount = ModelParamCount(ws_.ModelNo, ws_.RouteCode);
  // On route 0 the whole dose is present at the start; on the other routes the amount begins at 0.
  ws_.InitialAmount = ws_.RouteCode == 0 ? ws_.Dose : 0;
  ShowHeadings();

  int algorithm_code = 1;
  const bool ok = Fit(algorithm_code);
  // A failed fit still fills its record, so each computed subject keeps its own place in the
  // numbering.
  const ResultsRecord fit = ok ? FitResultsRecord(ws_, data_no_, algorithm_code)
                               : FailureResultsRecord(ws_, data_no_, 0);
  const int fit_record = study_.Layout.SubjectFitRecord(g_, j_);
  if (Status stored = Store(fit_record, fit); !stored) return stored;

  // The moments are computed even after a failed fit. Their record is also given the fit record,
  // whose model and weight it repeats.
  const MomentsResult moments = StatisticalMoments(ws_);
  ShowMoments(moments);
  return Store(study_.Layout.SubjectMomentRecord(g_, j_),
               MomentResultsRecord(moments, fit, data_no_));
}

}  // namespace

Status ComputeSubject(Platform& p, const BatchStudy& study, int g, int j, int data_no) {
  return SubjectComputation(p, study, g, j, data_no).Run();
}

// after_subject may be empty. Otherwise it receives the data record number once both records of
// that subject are stored.
Status ComputeAllSubjects(Platform& p, BatchStudy& study,
                          const std::function<void(int)>& after_subject) {
  return InResultsRun(study.ResultsFile, [&] {
    // The layout must be in place before the first subject, since Run takes both of its record
    // numbers from it.
    study.Layout = BatchResultsLayout(study.Title, study.Choices, study.ResultsFile);
    const int groups = study.Title.GroupCount;
    // The data file begins with one mean curve per group. data_no then runs on across the groups:
    // with 3 groups of 2, 0 and 1 subjects it goes 4, 5, and 6 for group 3.
    int data_no = groups + 1;
    for (int g = 1; g <= groups; ++g) {
      const int subjects = study.Title.GroupTable[static_cast<std::size_t>(g - 1)].SubjectCount;
      for (int j = 1; j <= subjects; ++j, ++data_no) {
        // The first error ends all groups; records stored for earlier subjects stay in the file.
        if (Status computed = ComputeSubject(p, study, g, j, data_no); !computed) return computed;
        if (after_subject) after_subject(data_no);
      }
    }
    return Status::Ok();
  });
}

}  // namespace felk::batch
