#include "pk/peak_search.h"

#include <algorithm>
#include <cmath>

#include "engine/models.h"
#include "pk/grid_peak.h"

namespace felk {
namespace {

// The search grid t(i) = T(1) + 0.01 i, i = 1 ... bound, every number in single precision.
// A double counts grid points exactly up to 2^53; the walk must be able to step from one to the
// next.
constexpr double kLastGridPoint = 9007199254740992.0;

class PeakGrid {
 public:
  PeakGrid(const ResultsRecord& record, const CtRecord& data) {
    ws_.ModelNo = record.ModelNo;
    ws_.ParamCount = record.ParamCount;
    for (int k = 1; k <= kMaxParams; ++k) ws_.Params[k] = record.Params[k - 1];
    ws_.Dose = data.Dose;
    ws_.InfusionTime = data.InfusionTime;
    first_ = data.PairCount >= 1 ? data.Times[0] : 0.0f;
    // Only the two-compartment model with lag (8) searches on the lag-corrected time.
    lag_model_ = HasLagTime(record.ModelNo) && CompartmentsOf(record.ModelNo) == 2;
    lag_ = record.Params[5];
  }

  bool LagModel() const { return lag_model_; }
  float Lag() const { return lag_; }
  float Time(double i) const { return first_ + 0.01f * static_cast<float>(i); }
  // Model 8 works on the lag-corrected time and only past twice the lag.
  bool Considered(double i) const { return !lag_model_ || !(Time(i) - lag_ < lag_); }
  float Concentration(double i) const { return ModelConcentration(ws_, Time(i)); }  // >= 0
  float PeakTime(double i) const { return lag_model_ ? Time(i) - lag_ : Time(i); }

 private:
  FitWorkspace ws_;
  float first_ = 0;
  bool lag_model_ = false;
  float lag_ = 0;
};

// The first considered grid point in [1, last], or 0 when there is none. Time(i) never falls as
// i grows, so the considered points are the tail of the grid.
double FirstConsidered(const PeakGrid& grid, double last) {
  if (!grid.Considered(last)) return 0;
  if (grid.Considered(1)) return 1;
  double no = 1, yes = last;
  while (yes - no > 1) {
    const double mid = std::floor(no + (yes - no) / 2);
    (grid.Considered(mid) ? yes : no) = mid;
  }
  return yes;
}

}  // namespace

CurvePeak FindCurvePeak(const ResultsRecord& record, const CtRecord& data) {
  const PeakGrid grid(record, data);
  const int n = data.PairCount;
  const float last_but_one = n >= 2 ? data.Times[n - 2] : 0.0f;
  // The bound is the single-precision product, as every number of the search, and is not
  // rounded: the last grid point is the largest whole number not above it.
  const float bound = 100.0f * last_but_one;

  CurvePeak peak;
  if (bound >= 1) {
    const double last = std::min(std::floor(static_cast<double>(bound)), kLastGridPoint);
    double lo = FirstConsidered(grid, last);
    double hi = last;
    if (lo >= 1) {
      const GridPeak<float> found =
          FindGridPeak<float>([&](double i) { return grid.Concentration(i); }, lo, hi);
      if (found.Found) {
        peak.Concentration = found.Value;
        peak.Time = grid.PeakTime(found.Index);
      }
    }
  }
  if (grid.LagModel()) peak.Time += grid.Lag();
  return peak;
}

}  // namespace felk
