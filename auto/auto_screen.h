// The automatic computation on the screen: the group and model headings in the left panel, the
// data list in the right panel, the fitters' running display and the moments.
#pragma once

#include "compute/auto_group.h"
#include "platform/platform.h"
#include "screens/auto_progress.h"

namespace felk::autocomp {

class AutoScreen : public AutoObserver {
 public:
  explicit AutoScreen(Platform& p) : p_(p), progress_(p) {}

  void GroupStarted(int g) override;
  void CurveLoaded(const FitWorkspace& ws) override;
  void TooFewMmPoints() override;
  void ModelStarted(const FitWorkspace& ws) override;
  void EstimatingLinearModel(const FitWorkspace& ws) override;
  void ExtravascularEstimated(const FitWorkspace& ws) override;
  void WeightStarted(int w) override;
  void FitStarted(const FitWorkspace& ws) override;
  FitProgress& Progress() override { return progress_; }
  void BackToModelWithLag(const FitWorkspace& ws) override;
  void WeightDone(int w) override;
  void MomentsComputed(const MomentsResult& moments) override;
  void GroupDone(int g) override;

 private:
  Platform& p_;
  AutoProgress progress_;
};

}  // namespace felk::autocomp
