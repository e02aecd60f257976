/*
 * Turns the user's answers into one stored result. ComputeSpecified reads the data record, loads
 * its curve into a new workspace and passes that, with the observer, to FitAndStore or
 * MomentsAndStore. A failed read returns before the observer is told anything.
 */
#include "compute/specified_computation.h"

#include "compute/study_access.h"
#include "engine/models.h"
#include "study_files/results_file.h"

namespace felk::specified {

void LoadSpecifiedCurve(const CtRecord& record, FitWorkspace& ws) {
  compute::PutCurve(record, ws);
  ws.RouteCode = record.RouteCode;
}

Status ComputeSpecified(const SpecifiedChoices& choices, SpecifiedObserver& observer) {
  CtRecord record;
  if (Status read = compute::ReadCurveRecord(choices.DataFile, choices.DataNo, record); !read) {
    return read;
  }
  FitWorkspace ws;
  LoadSpecifiedCurve(record, ws);
  const SpecifiedTarget target{choices.ResultsFile, choices.StoringRecordNo, record.DataNo};
  SpecifiedOutcome outcome;
  if (choices.AlgorithmCode == kAlgorithmMoments) {
    // The fit conditions in choices are not copied for moments.
    outcome = MomentsAndStore(ws, target, observer);
  } else {
    ws.ModelNo = choices.ModelNo;
    ws.WeightCode = choices.WeightCode;
    ws.ConvergentPrecision = choices.Precision;
    ws.ParamCount = choices.ParamCount;
    ws.Params = choices.InitialParams;
    ws.InitialAmount = choices.InitialAmount;
    outcome = FitAndStore(ws, choices.AlgorithmCode, target, observer);
  }
  // Tested before Stored, which has meaning only for a suitable outcome.
  if (!outcome.Suitable) {
    observer.Unsuitable();
    return Status::Error(kUnsuitableMessage);
  }
  return outcome.Stored;
}

}  // namespace felk::specified
