// The batch computation of one subject: the data list, the initial estimates of the group's
// model, the Marquardt fit (the Simplex fit when it gives up), the fit record and the moments
// record.
#pragma once

#include <string>

#include "compute/batch_layout.h"
#include "engine/fit_progress.h"
#include "engine/fit_workspace.h"
#include "engine/moments.h"
#include "platform/status.h"
#include "study_files/results_file.h"
#include "compute/study_access.h"
#include "study_files/title_file.h"

namespace felk::batch {

struct BatchStudy : compute::StudyFiles {
  GroupChoices Choices{};
  ResultsLayout Layout;
};

// What the batch computation tells whoever watches it, in the order it happens; every step does
// nothing unless overridden. The program's screens are one observer, felktool's progress bar
// another. The computation never waits for an answer.
class BatchObserver {
 public:
  virtual ~BatchObserver() = default;

  // The subject's curve is in ws (points, dose, infusion time, route).
  virtual void CurveLoaded(const FitWorkspace& /*ws*/) {}
  // Subject j of group g starts with the group's model and weight in ws.
  virtual void SubjectStarted(int /*g*/, int /*j*/, const FitWorkspace& /*ws*/) {}
  // The Michaelis-Menten estimates found fewer points than they need.
  virtual void TooFewMmPoints() {}
  // The initial estimates of a linear model are being made (ws holds ParamCount).
  virtual void EstimatingLinearModel(const FitWorkspace& /*ws*/) {}
  // The fit starts from its initial values; then its starting Wss and precision are in ws.
  virtual void WeightsSet() {}
  virtual void FitStarted(const FitWorkspace& /*ws*/) {}
  // The fitters' running display.
  virtual FitProgress& Progress() { return silent_; }
  // Results record `record_no` is about to be stored.
  virtual void Storing(int /*record_no*/) {}
  virtual void MomentsComputed(const MomentsResult& /*moments*/) {}
  // Record record_no is stored as a failure, for the reason given.
  virtual void FailureStored(int /*record_no*/, const std::string& /*reason*/) {}
  // Both records of the subject in data record data_no are stored.
  virtual void SubjectDone(int /*data_no*/) {}

 private:
  FitProgress silent_;
};

// Subject j of group g, held in data record data_no. An error (a missing data record, a
// write that failed) carries the message to show.
Status ComputeSubject(const BatchStudy& study, int g, int j, int data_no, BatchObserver& observer);

// Fixes study.Layout from the design and the choices, then computes every subject in
// data-record order. Stops at the first error.
Status ComputeAllSubjects(BatchStudy& study, BatchObserver& observer);

}  // namespace felk::batch
