// The batch computation on the screen: the subject's headings in the left panel, the data list
// in the right panel, the fitters' running display, the record numbers stored and the moments.
#pragma once

#include "compute/batch_subject.h"
#include "platform/platform.h"
#include "screens/batch_progress.h"

namespace felk::batch {

class BatchScreen : public BatchObserver {
 public:
  explicit BatchScreen(Platform& p) : p_(p), progress_(p) {}

  void CurveLoaded(const FitWorkspace& ws) override;
  void SubjectStarted(int g, int j, const FitWorkspace& ws) override;
  void TooFewMmPoints() override;
  void EstimatingLinearModel(const FitWorkspace& ws) override;
  void WeightsSet() override;
  void FitStarted(const FitWorkspace& ws) override;
  FitProgress& Progress() override { return progress_; }
  void Storing(int record_no) override;
  void MomentsComputed(const MomentsResult& moments) override;

 private:
  Platform& p_;
  BatchProgress progress_;
};

}  // namespace felk::batch
