/*
 * Puts into words why a fit or a moment calculation gave no result, working from the data record
 * and not from a stored cause. FitFailureReason returns the first cause that applies, while
 * MomentsFailureReason runs StatisticalMoments again and translates its failure code.
 */
#include "felktool/failure_reason.h"

#include <vector>

#include "codes/study_codes.h"
#include "engine/models.h"
#include "engine/moments.h"

namespace felk::tool {
namespace {

std::vector<float> Column(const CtRecord& data, bool times) {
  std::vector<float> v;
  for (int i = 0; i < data.PairCount && i < kMaxPairs; ++i) {
    v.push_back(times ? data.Times[static_cast<std::size_t>(i)]
                      : data.Concentrations[static_cast<std::size_t>(i)]);
  }
  return v;
}

}  // namespace

std::string FitFailureReason(const CtRecord& data, int model_no, int route_code) {
  if (data.PairCount <= 0) return "the data record holds no points";
  const int params = ModelParamCount(model_no, route_code);
  // Equal numbers are too few as well: 4 points for 4 parameters leave no degree of freedom.
  if (data.PairCount <= params) {
    return std::to_string(data.PairCount) + " points are too few for the " +
           std::to_string(params) + " parameters of model " + std::to_string(model_no);
  }
  // A concentration of 0 or below only adds a remark to the general reason; it is not given as the
  // proven cause.
  for (int i = 0; i < data.PairCount; ++i) {
    if (data.Concentrations[static_cast<std::size_t>(i)] <= 0) {
      return "no initial estimates or no converged fit (the curve has concentrations of 0)";
    }
  }
  return "no initial estimates or no converged fit";
}

std::string MomentsFailureReason(const CtRecord& data, int route_code) {
  const std::vector<float> t = Column(data, true), c = Column(data, false);
  // Other routes pass 0, whatever infusion time the record holds.
  const float infusion = route_code == kInfusion ? data.InfusionTime : 0;
  switch (StatisticalMoments(t, c, route_code, infusion).failure) {
    case MomentsFailure::kTooFewPoints: return "fewer than 4 points with the point at time 0";
    case MomentsFailure::kUndefinedLogarithm: return "a concentration of 0 in a regression window";
    case MomentsFailure::kNoTerminalRate: return "no falling terminal phase";
    case MomentsFailure::kNoInitialConcentration: return "no initial concentration at the start of the curve";
    case MomentsFailure::kEqualTimes: return "two sampling times are equal";
    case MomentsFailure::kUndefinedArea: return "the areas are not finite";
    case MomentsFailure::kNone: break;
  }
  // Reached when the repeated calculation itself reports no failure.
  return "a value that is not finite";
}

}  // namespace felk::tool
