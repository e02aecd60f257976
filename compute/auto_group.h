// The automatic computation of one dosage group's mean data: the data list, the test for
// Michaelis-Menten kinetics, every model of the route with the three weights, and the moments.
#pragma once

#include <string>

#include "engine/fit_progress.h"
#include "engine/fit_workspace.h"
#include "engine/mm_estimate.h"
#include "engine/moments.h"
#include "platform/status.h"
#include "study_files/results_file.h"
#include "compute/study_access.h"
#include "study_files/title_file.h"

namespace felk::autocomp {

struct AutoStudy : compute::StudyFiles {
  // Decided by the test on group 1's mean data and held for every group, so that the record
  // numbers of the groups never overlap.
  Kinetics Kind = Kinetics::Linear;
  ResultsLayout Layout;
};

// What the automatic computation tells whoever watches it, in the order it happens; every step
// does nothing unless overridden. The program's screens are one observer, felktool's progress
// bar another. The computation never waits for an answer.
class AutoObserver {
 public:
  virtual ~AutoObserver() = default;

  virtual void GroupStarted(int /*g*/) {}
  // The group's mean curve is in ws (points, dose, infusion time).
  virtual void CurveLoaded(const FitWorkspace& /*ws*/) {}
  // The test for Michaelis-Menten kinetics found fewer points than it needs.
  virtual void TooFewMmPoints() {}
  // A model starts (its three weights follow); ws holds ModelNo and ParamCount.
  virtual void ModelStarted(const FitWorkspace& /*ws*/) {}
  // The initial estimates of a linear model are being made, for its route and model.
  virtual void EstimatingLinearModel(const FitWorkspace& /*ws*/) {}
  // The estimates of the extravascular route are made (ws holds the model fitted).
  virtual void ExtravascularEstimated(const FitWorkspace& /*ws*/) {}
  // Weight w (1-3) starts; then the fit's starting Wss and precision are in ws.
  virtual void WeightStarted(int /*w*/) {}
  virtual void FitStarted(const FitWorkspace& /*ws*/) {}
  // The fitters' running display.
  virtual FitProgress& Progress() { return silent_; }
  // After a weight of models 7 or 9, the next weight goes back to the model with lag.
  virtual void BackToModelWithLag(const FitWorkspace& /*ws*/) {}
  virtual void WeightDone(int /*w*/) {}
  virtual void MomentsComputed(const MomentsResult& /*moments*/) {}
  // Record record_no is stored as a failure, for the reason given.
  virtual void FailureStored(int /*record_no*/, const std::string& /*reason*/) {}
  // Every record of group g is stored.
  virtual void GroupDone(int /*g*/) {}

 private:
  FitProgress silent_;
};

// Computes group g (1-based) and writes its records. For g = 1 the test also decides
// study.Kind and study.Layout. An error (a missing data record, a write that failed) carries
// the message to show; the records written before it stay.
Status ComputeGroup(AutoStudy& study, int g, AutoObserver& observer);

// Every group in turn. Stops at the first error.
Status ComputeStudy(AutoStudy& study, AutoObserver& observer);

}  // namespace felk::autocomp
