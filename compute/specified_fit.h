// The specified computation once its choices are made: the fit of the curve in the workspace
// with the chosen algorithm, or its statistical moments, and the record stored at the number
// the user chose. Nothing here draws or asks: the program's screen is one observer.
#pragma once

#include <string>

#include "engine/fit_progress.h"
#include "engine/fit_workspace.h"
#include "engine/moments.h"
#include "platform/status.h"

namespace felk::specified {

// Where the record goes and the data record it belongs to.
struct SpecifiedTarget {
  std::string ResultsFile;
  int StoringRecordNo = 0;
  int DataNo = 0;
};

// What the computation tells whoever watches it; every step does nothing unless overridden.
class SpecifiedObserver {
 public:
  virtual ~SpecifiedObserver() = default;

  // The weights are set (ws.Weights, ws.WeightCode); the first evaluation follows.
  virtual void FitStarting(const FitWorkspace& /*ws*/) {}
  // The first evaluation gave the starting Wss in ws.
  virtual void FitEvaluated(const FitWorkspace& /*ws*/) {}
  // The fitters' running display.
  virtual FitProgress& Progress() { return silent_; }
  virtual void MomentsStarting() {}
  virtual void MomentsComputed(const MomentsResult& /*moments*/) {}
  // The fit or the moments could not be carried out; nothing is stored.
  virtual void Unsuitable() {}

 private:
  FitProgress silent_;
};

struct SpecifiedOutcome {
  // False: the fit or the moments could not be carried out ("The Conditions Is Unsuitable")
  // and nothing was stored.
  bool Suitable = true;
  // When suitable: the storing of the record, an error naming the file when it failed.
  Status Stored;
};

// Fits ws (model, parameters, precision and weight chosen) with algorithm_code 0 Simplex,
// 1 Marquardt or 2 Hartley, then the statistics, and stores the fit record.
SpecifiedOutcome FitAndStore(FitWorkspace& ws, int algorithm_code, const SpecifiedTarget& target,
                             SpecifiedObserver& observer);

// The statistical moments of the curve in ws, stored as a moments record without weight or
// model.
SpecifiedOutcome MomentsAndStore(FitWorkspace& ws, const SpecifiedTarget& target,
                                 SpecifiedObserver& observer);

}  // namespace felk::specified
