#include "engine/best_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "engine/double_finish.h"
#include "engine/fit_starts.h"
#include "engine/fit_statistics.h"
#include "engine/fitters.h"
#include "engine/initial_estimate.h"
#include "engine/merging_absorption_fit.h"
#include "engine/model_domain.h"
#include "engine/models.h"
#include "engine/normal_equations.h"
#include "engine/objective.h"
#include "engine/projected_fit.h"
#include "engine/separable_search.h"

namespace felk {
namespace {

// The further starts are first explored for a few iterations each, the better half of them for
// a few more, and the best of those for each model go on to a looser tolerance than the end;
// only the best of all, the fitter's own result and the estimate it started from are fitted
// to the end.
constexpr DoubleFitOptions kFirstLook = {.RelativeWssTolerance = 1e-8, .IterationLimit = 4};
constexpr DoubleFitOptions kSecondLook = {.RelativeWssTolerance = 1e-8, .IterationLimit = 4};
constexpr DoubleFitOptions kExploration = {.RelativeWssTolerance = 1e-8, .IterationLimit = 60};
// A nested smaller model's fit only gives starts: it ends sooner.
constexpr DoubleFitOptions kNestedEnd = {.RelativeWssTolerance = 1e-9, .IterationLimit = 20};
// The fit to be stored may creep along a valley towards a limit: it is given longer.
constexpr DoubleFitOptions kStoredFit = {.IterationLimit = 400};
// How many first looks of a model that have not yet ended go on, best first; any other within
// this factor of the best goes on too.
constexpr std::size_t kContinued = 1;
constexpr double kContinuedWithin = 1.5;
// The one-compartment models, whose starts mostly meet in one basin, explore only their best.
double ExploredWithin(int model) {
  const ModelRow* row = FindModel(model);
  return row != nullptr && row->Compartments >= 2 ? kContinuedWithin : 1.0;
}

bool LagAtLeastZero(const DoubleFit& fit) { return fit.Params[fit.ParamCount] >= 0; }
// Models 8 and 9: their one-compartment fit gives starts for the second term.
bool IsTwoCompartmentAbsorption(int model) {
  const ModelRow* row = FindModel(model);
  return row != nullptr && row->Route == kExtravascular && row->Nested != kNoModel;
}

// Every start fitted in double precision, and the best of a model among them.
class StartSearch {
 public:
  explicit StartSearch(const FitWorkspace& data) : data_(data) {}

  // A start fitted at once with `options`.
  void Fit(int model, const ParamArray& start, const DoubleFitOptions& options) {
    const DoubleFit fit = FitInDouble(data_, model, start, options);
    if (fit.Ok) fits_.push_back(fit);
  }
  // A fit already made.
  void Add(const DoubleFit& fit) { fits_.push_back(fit); }
  // A start explored by the next Explore.
  void Queue(int model, const ParamArray& start) { queued_.push_back({model, start}); }
  void QueueAll(int model, const std::vector<ParamArray>& starts) {
    for (const ParamArray& start : starts) Queue(model, start);
  }

  // The queued starts each get a first look; the better half of each model that has not yet
  // ended looks further, and the best of those go on.
  // near_the_best_only: a look more than kContinuedWithin above its model's best first look
  // (one that ended included) is done.
  void Explore(bool near_the_best_only = false) {
    near_the_best_only_ = near_the_best_only;
    std::vector<Look> looks;
    for (const auto& [model, start] : queued_) {
      const DoubleFit fit = FitInDouble(data_, model, start, kFirstLook);
      if (fit.Ok) looks.push_back({fit, fit.Iterations < kFirstLook.IterationLimit});
    }
    queued_.clear();
    std::map<int, double> best;  // per model, the smallest Wss of its first looks
    for (const Look& look : looks) {
      auto [entry, added] = best.try_emplace(look.Fit.ModelNo, look.Fit.Wss);
      if (!added) entry->second = std::min(entry->second, look.Fit.Wss);
    }
    looks = GoOn(std::move(looks), best, kSecondLook, kContinuedWithin,
                 [](std::size_t open) { return std::max(kContinued, (open + 1) / 2); });
    looks = GoOn(std::move(looks), best, kExploration, 0, [](std::size_t) { return kContinued; });
    for (const Look& look : looks) fits_.push_back(look.Fit);
  }

  // The smallest Wss among the fits of `model`; with lag_at_least_zero only those whose lag
  // time stayed >= 0. Null when there is none.
  const DoubleFit* Best(int model, bool lag_at_least_zero = false) const {
    const DoubleFit* best = nullptr;
    for (const DoubleFit& fit : fits_) {
      if (fit.ModelNo != model) continue;
      if (lag_at_least_zero && !LagAtLeastZero(fit)) continue;
      if (best == nullptr || fit.Wss < best->Wss) best = &fit;
    }
    return best;
  }
  std::vector<const DoubleFit*> All(int model, bool lag_at_least_zero) const {
    std::vector<const DoubleFit*> out;
    for (const DoubleFit& fit : fits_)
      if (fit.ModelNo == model && (!lag_at_least_zero || LagAtLeastZero(fit))) out.push_back(&fit);
    return out;
  }

 private:
  struct Look {
    DoubleFit Fit;
    bool Ended = false;  // stopped before its iteration limit
  };

  // The looks of each model that have not ended, best first: as many as `kept` of their count
  // (and any other within a factor `within` of the model's best first look; 0: the model's
  // ExploredWithin) are fitted further with `options`; the rest are done.
  template <class Kept>
  std::vector<Look> GoOn(std::vector<Look> looks, const std::map<int, double>& best,
                         const DoubleFitOptions& options, double within, Kept kept) {
    std::sort(looks.begin(), looks.end(), [](const Look& a, const Look& b) { return a.Fit.Wss < b.Fit.Wss; });
    std::map<int, std::size_t> open;
    for (const Look& look : looks)
      if (!look.Ended) ++open[look.Fit.ModelNo];
    std::map<int, std::size_t> continued;
    std::vector<Look> out;
    for (Look& look : looks) {
      const int model = look.Fit.ModelNo;
      std::size_t& count = continued[model];
      if (look.Ended) {
        fits_.push_back(look.Fit);
        continue;
      }
      const bool far = near_the_best_only_ && !(look.Fit.Wss <= kContinuedWithin * best.at(model));
      if (far || (count >= kept(open[model]) && !(look.Fit.Wss <= (within > 0 ? within : ExploredWithin(model)) * best.at(model)))) {
        fits_.push_back(look.Fit);
        continue;
      }
      ++count;
      const DoubleFit fit = FitInDouble(data_, model, look.Fit.Params, options);
      if (fit.Ok && fit.Wss <= look.Fit.Wss) out.push_back({fit, fit.Iterations < options.IterationLimit});
      else out.push_back({look.Fit, true});
    }
    return out;
  }

  const FitWorkspace& data_;
  bool near_the_best_only_ = false;
  std::vector<std::pair<int, ParamArray>> queued_;
  std::vector<DoubleFit> fits_;
};

// An explored fit continued to the tight tolerance; a model with lag keeps a lag time >= 0.
DoubleFit FittedToTheEnd(const FitWorkspace& ws, const DoubleFit& explored,
                         const DoubleFitOptions& options = {}) {
  const DoubleFit fit = FitInDouble(ws, explored.ModelNo, ToFloatParams(explored.Params), options);
  if (!fit.Ok || !(fit.Wss <= explored.Wss)) return explored;
  if (HasLagTime(fit.ModelNo) && LagAtLeastZero(explored) && !LagAtLeastZero(fit)) return explored;
  return fit;
}

// The model contained in `model` that it reaches with one coefficient at 0 (or, for 6, with
// lag time 0): 1 in 2, 2 in 3, 4 in 5, 7 in 9 and in 6, 6 in 8; 0 for none.
int NestedSmallerModel(int model) {
  const ModelRow* row = FindModel(model);
  if (row == nullptr) return kNoModel;
  if (row->Nested != kNoModel) return row->Nested;
  return HasLagTime(model) ? WithoutLagOf(model) : kNoModel;
}

// The smaller model's parameters as a point of `model` with the same curve: the new term with
// coefficient 0 at a quarter of the slowest rate, or lag time 0.
ParamArray EmbedSmaller(const ParamArray& small, int smaller, int model) {
  ParamArray p{};
  switch (model) {
    case 2:
    case 3:
    case 5: {
      const int n = ModelParamCount(smaller, 0);
      for (int j = 1; j <= n; ++j) p[j] = small[j];
      p[n + 1] = 0;
      p[n + 2] = small[n] / 4;
      break;
    }
    case 6:
      p = WithZeroLag(small, 6);
      break;
    case 8:
    case 9:
      // A e^(-k t) - A e^(-ka t) is A e^(-alpha t) + 0 e^(-beta t) - (A + 0) e^(-ka t).
      p[1] = small[1];
      p[2] = small[2];
      p[3] = 0;
      p[4] = small[2] / 4;
      p[5] = small[3];
      if (model == 8) p[6] = small[4];
      break;
    default:
      break;
  }
  return p;
}

// Starts of the separable search explored for the model asked for, and for each smaller model
// it contains. Sums of exponentials without absorption take coefficients of either sign, and
// their best grid points fall in more distinct basins: they explore more.
constexpr int kSeparableStarts = 5;
constexpr int kSeparableStartsOfSums = 8;
constexpr int kNestedSeparableStarts = 2;

// Of all starts refined over their rates alone, the best few distinct ones go on to the fit in
// all parameters.
constexpr int kProjectedKept = 2;
constexpr int kNestedProjectedKept = 0;
constexpr std::size_t kMergedStarts = 3;
constexpr int kMergedGridStarts = 3;
// The slower rate of a start at the limit where it runs to 0, times t(N).
constexpr double kSlowLimitTimesLastSample = 0.01;
constexpr std::size_t kFastAbsorptionStarts = 1;
// A grid point of model 9 whose coefficients exceed the highest concentration this many times
// over is a difference of huge terms whose rates lie beyond the sampling: its rates start no
// such sum.
constexpr double kCancellingCoefficients = 1e3;
// ka t(1) of such a start: e^(-50) at the first sample.
constexpr double kFastAbsorptionTimesFirstSample = 50;
// The sum of two exponentials may lie beside a basin where ka is finite, the absorption just
// seen at the first samples: a start with ka t(1) this small, its term e^(-5) there, can still
// move ka either way, where one with e^(-50) cannot.
constexpr double kSeenAbsorptionTimesFirstSample = 5;
// Two projected fits whose rates and lag time agree to this are one.
constexpr double kSameProjectedFit = 1e-3;

bool SameRates(int model, const DoubleFit& a, const DoubleFit& b) {
  for (int j : RateIndices(model))
    if (std::fabs(a.Params[j] - b.Params[j]) > kSameProjectedFit * std::fabs(b.Params[j])) return false;
  const int lag = LagIndex(model);
  if (lag == 0) return true;
  const double scale = std::max(std::fabs(b.Params[lag]), 1e-6);
  return std::fabs(a.Params[lag] - b.Params[lag]) <= kSameProjectedFit * scale;
}

// Every start looks a few iterations ahead; the best distinct ones go on to the end.
constexpr int kProjectedFirstLook = 4;

std::vector<ParamArray> ProjectedBest(const FitWorkspace& data, int model,
                                      const std::vector<ParamArray>& starts, int kept) {
  std::vector<DoubleFit> looks;
  for (const ParamArray& start : starts) {
    const DoubleFit fit = FitProjected(data, model, start, kProjectedFirstLook);
    if (fit.Ok) looks.push_back(fit);
  }
  std::sort(looks.begin(), looks.end(), [](const DoubleFit& a, const DoubleFit& b) { return a.Wss < b.Wss; });
  std::vector<DoubleFit> chosen;
  for (const DoubleFit& look : looks) {
    if (static_cast<int>(chosen.size()) >= kept) break;
    bool distinct = true;
    for (const DoubleFit& other : chosen) distinct = distinct && !SameRates(model, look, other);
    if (!distinct) continue;
    const DoubleFit fit = look.Iterations < kProjectedFirstLook
                              ? look
                              : FitProjected(data, model, ToFloatParams(look.Params));
    bool again = true;
    for (const DoubleFit& other : chosen) again = again && !SameRates(model, fit, other);
    if (fit.Ok && again) chosen.push_back(fit.Wss <= look.Wss ? fit : look);
  }
  std::vector<ParamArray> out;
  for (const DoubleFit& fit : chosen) out.push_back(ToFloatParams(fit.Params));
  return out;
}

int SeparableStartsOf(int model) {
  const ModelRow* row = FindModel(model);
  return row != nullptr && row->Route != kExtravascular ? kSeparableStartsOfSums : kSeparableStarts;
}

// The best fit of each model found from the separable search and from its nested smaller
// model's best fit, fitted to the end. A larger model so starts where the smaller one ended
// and never ends above it.
class NestedFits {
 public:
  explicit NestedFits(const FitWorkspace& data) : data_(data) {}

  // Null when no start of the model could be fitted.
  const DoubleFit* Best(int model) {
    if (const auto found = best_.find(model); found != best_.end())
      return found->second.Ok ? &found->second : nullptr;
    StartSearch search(data_);
    AddStarts(model, search, kNestedSeparableStarts);
    search.Explore();
    const DoubleFit* explored = search.Best(model);
    DoubleFit& best = best_[model];
    if (explored != nullptr) best = FittedToTheEnd(data_, *explored, kNestedEnd);
    return best.Ok ? &best : nullptr;
  }

  // The separable search's starts (`grid` when given) and the start from the nested smaller
  // model. separable_starts 0: SeparableStartsOf(model).
  void AddStarts(int model, StartSearch& search, int separable_starts = 0,
                 const std::vector<ParamArray>* grid = nullptr) {
    const bool asked = separable_starts == 0;
    const int kept = asked ? kProjectedKept : kNestedProjectedKept;
    if (separable_starts == 0) separable_starts = SeparableStartsOf(model);
    std::vector<ParamArray> starts = grid != nullptr ? *grid : SeparableStarts(data_, model, separable_starts);
    // The grid points go on in all parameters as well: where two rates merge or a coefficient
    // runs to 0 the projection stops short of the limit. The models with lag also refine them
    // over their rates and lag time alone.
    const ModelRow* row = FindModel(model);
    const bool projected = row != nullptr && row->Route == kExtravascular && HasLagTime(model);
    search.QueueAll(model, starts);
    // Where two rates of three terms merge the best lies at a limit: the merged curve, fitted over its
    // rates, gives a start just beside it.
    // Either neighbouring pair of the three rates may be the one that merges.
    for (std::size_t k = 0; CompartmentCount(model) == 3 && k < starts.size() && k < kMergedStarts; ++k) {
      std::array<float, 3> rates = {starts[k][2], starts[k][4], starts[k][6]};
      std::sort(rates.begin(), rates.end());
      for (const std::array<float, 3>& pairing : {std::array<float, 3>{rates[0], rates[0], rates[2]},
                                                  std::array<float, 3>{rates[0], rates[2], rates[2]}}) {
        ParamArray start = starts[k];
        start[2] = pairing[0];
        start[4] = pairing[1];
        start[6] = pairing[2];
        const DoubleFit merged = FitProjectedMerged(data_, model, start);
        if (merged.Ok) search.Queue(model, ToFloatParams(merged.Params));
      }
    }
    // Near the best three grid points the merged pair may be neither neighbouring pair: the
    // merged curve searched on its own grid gives its best basins.
    if (CompartmentCount(model) == 3) {
      search.QueueAll(model, MergedGridStarts(data_, kMergedGridStarts));
      search.QueueAll(model, FirstSampleTermStarts(data_));
    }
    if (IsTwoCompartmentAbsorption(model)) QueueFastAbsorption(model, starts, search, asked);
    const int smaller = NestedSmallerModel(model);
    if (smaller != 0) {
      if (const DoubleFit* small = Best(smaller)) {
        const ParamArray embedded = EmbedSmaller(ToFloatParams(small->Params), smaller, model);
        search.Queue(model, embedded);
        if (IsTwoCompartmentAbsorption(model)) {
          const std::vector<ParamArray> third = ThirdTermStarts(ToFloatParams(small->Params), model);
          search.QueueAll(model, third);
          if (projected) {
            starts.push_back(embedded);
            starts.insert(starts.end(), third.begin(), third.end());
          }
        }
      }
    }
    if (!projected) return;
    const std::vector<ParamArray> best = ProjectedBest(data_, model, starts, kept);
    search.QueueAll(model, best);
    if (IsTwoCompartmentAbsorption(model)) FitSlowLimit(model, best, search);
  }

 private:
  // Where ka runs to infinity the curve after time 0 is a sum of two exponentials: that sum,
  // fitted over its rates from the grid points' alpha and beta, starts the model with ka far
  // above the sampling (its term gone by the first sample).
  // The model asked for (`asked`) also takes the starts below for a finite ka, from a grid point
  // whose coefficients do not cancel; a nested model only the first.
  void QueueFastAbsorption(int model, const std::vector<ParamArray>& starts, StartSearch& search, bool asked) {
    const double first = FirstPositiveTime(data_);
    if (!(first > 0)) return;
    double highest = 0;
    for (int i = 1; i <= data_.PairCount; ++i) highest = std::max(highest, double(data_.Concentrations[i]));
    std::size_t queued = 0;
    for (std::size_t k = 0; k < starts.size() && queued < kFastAbsorptionStarts; ++k) {
      const ParamArray& grid = starts[k];
      const bool cancelling = std::fabs(grid[1]) > kCancellingCoefficients * highest ||
                              std::fabs(grid[3]) > kCancellingCoefficients * highest;
      if (asked && !HasLagTime(model) && cancelling) continue;
      ++queued;
      // With a lag time alpha runs to infinity instead: its term is gone by the first sample
      // after the lag, and the curve is beta's and ka's terms with free coefficients, fitted
      // over their rates from the grid point's.
      if (HasLagTime(model)) {
        const DoubleFit pair = FitProjected(data_, 2, {0, grid[3], grid[4], -(grid[1] + grid[3]), grid[5]});
        if (pair.Ok) {
          // B e^(-beta t) + C e^(-ka t) from a lag time L on: B e^(-beta L) and C e^(-ka L) are
          // the coefficients at the lag, L taken where the fast term's comes down to B's.
          const double b = pair.Params[1], beta = pair.Params[2], c = pair.Params[3], ka = pair.Params[4];
          double lag = 0;
          if (ka > 0 && std::fabs(c) > std::fabs(b) && std::fabs(b) > 0)
            lag = std::min(std::log(std::fabs(c) / std::fabs(b)) / ka, 0.98 * first);
          const double b_lag = b * std::exp(-beta * lag), c_lag = c * std::exp(-ka * lag);
          ParamArray q{};
          q[1] = static_cast<float>(-(b_lag + c_lag));
          q[2] = static_cast<float>(kFastAbsorptionTimesFirstSample / (first - lag));
          q[3] = static_cast<float>(b_lag);
          q[4] = static_cast<float>(beta);
          q[5] = static_cast<float>(ka);
          q[LagIndex(model)] = static_cast<float>(lag);
          search.Queue(model, q);
        }
        continue;
      }
      const DoubleFit sum = FitProjected(data_, 2, {0, grid[1], grid[2], grid[3], grid[4]});
      if (!sum.Ok) continue;
      ParamArray p = ToFloatParams(sum.Params);
      p[5] = static_cast<float>(kFastAbsorptionTimesFirstSample / first);
      search.Queue(model, p);
      if (asked) {
        p[5] = static_cast<float>(kSeenAbsorptionTimesFirstSample / first);
        search.Queue(model, p);
      }
    }
  }

  // Where the slower disposition rate runs to 0 its term is a constant after the absorption,
  // a limit the grid, whose rates stop at 0.1 / t(N), only comes near: the projected fits with
  // that rate put far below it go on over their rates from there, and then in all parameters
  // at once, apart from the rounds, whose other looks they would crowd out.
  void FitSlowLimit(int model, const std::vector<ParamArray>& projected, StartSearch& search) {
    const double slow = kSlowLimitTimesLastSample / data_.Times[data_.PairCount];
    for (ParamArray start : projected) {
      float& slower = start[2] < start[4] ? start[2] : start[4];
      if (!(slower > slow)) continue;
      slower = static_cast<float>(slow);
      const DoubleFit fit = FitProjected(data_, model, start);
      if (fit.Ok) search.Fit(model, ToFloatParams(fit.Params), kExploration);
    }
  }

  const FitWorkspace& data_;
  std::map<int, DoubleFit> best_;
};

enum class Taken { Yes, NotBetter, Unusable };

// A fit this much below the fitter's result is stored even where single precision gives it no
// standard errors.
constexpr float kClearlyBetter = 0.99f;

// A fit at most this much above a fitter's result without finite statistics goes in its place.
constexpr float kInPlaceOfAFailure = 1.01f;

// The results file keeps numbers in Microsoft Binary Format, whose largest magnitude is
// (1 - 2^-24) 2^127: a fit with a coefficient beyond it (one at a limit, whose term is seen at
// the first sample only) would be stored as another curve.
constexpr float kLargestStored = 1.701411e38f;

// ws with `fit`'s model and parameters in single precision, not yet evaluated.
FitWorkspace TrialOf(const FitWorkspace& ws, const DoubleFit& fit) {
  FitWorkspace trial = ws;
  trial.ModelNo = fit.ModelNo;
  trial.ParamCount = fit.ParamCount;
  trial.Params = ToFloatParams(fit.Params);
  for (int j = fit.ParamCount + 1; j <= kMaxParams; ++j) trial.Params[j] = 0;
  trial.OverflowFlag = false;
  return trial;
}

// ws takes `fit` when its single-precision evaluation has a smaller Wss, or whenever ws lies
// outside the model's domain, with the matrices of an undamped solve at its parameters for the
// standard errors. Unusable: single precision gives no finite statistics there.
Taken TakeIfBetter(FitWorkspace& ws, const DoubleFit& fit) {
  const bool outside = !InModelDomain(ws, ws.ModelNo, ws.Params);
  FitWorkspace trial = TrialOf(ws, fit);
  for (int j = 1; j <= fit.ParamCount; ++j)
    if (!(std::fabs(trial.Params[j]) <= kLargestStored)) return Taken::Unusable;
  if (!EvaluateFit(trial) || !InModelDomain(trial, trial.ModelNo, trial.Params)) return Taken::Unusable;
  // A fitter's result at a limit may have a Wss below every fit of the search by round-off and
  // yet no finite statistics: it would be stored as a failure, so a usable fit goes in its place.
  bool own_unusable = false;
  if (!(trial.Wss < ws.Wss) && !outside) {
    if (!(trial.Wss <= kInPlaceOfAFailure * ws.Wss)) return Taken::NotBetter;
    FitWorkspace own = ws;
    if (FitStatistics(own) == FitOutcome::Finished) return Taken::NotBetter;
    own_unusable = true;
  }
  if (RefreshMatrices(trial)) {
    trial.LastFitter = FitterKind::Marquardt;
  } else if (outside || own_unusable || ws.LastFitter == FitterKind::Simplex || trial.Wss < kClearlyBetter * ws.Wss) {
    trial.LastFitter = FitterKind::Simplex;  // no standard errors there
  } else {
    // Standard errors cannot be had there: the fitter's own result with its matrices stands.
    return Taken::Unusable;
  }
  // The statistics must come out finite, as they do for the fitter's own result.
  FitWorkspace checked = trial;
  if (FitStatistics(checked) != FitOutcome::Finished) return Taken::Unusable;
  ws = trial;
  return Taken::Yes;
}

// Where the smallest Wss lies at a limit (a rate running to infinity, a coefficient beyond
// single precision) the best fits of the search may be unusable; the next ones, each fitted to
// the end, are tried in order of their Wss.
constexpr std::size_t kFitsTried = 4;
// Near such a limit the fits explored on the way to it lie in the same valley, a little above
// it, with coefficients single precision still carries: while the fits tried are unusable or
// lost to round-off, further ones are tried as they stand, up to this many in all.
constexpr std::size_t kFitsTriedAtALimit = 16;
// A fit whose double-precision Wss lies this much below the fitter's result and whose
// single-precision Wss does not is lost to round-off (a difference of huge coefficients).
constexpr double kLostToRoundOff = 1e-4;

// The single-precision Wss of a fit on the curve and weights of ws; infinite where it cannot
// be evaluated.
float SinglePrecisionWssOf(const FitWorkspace& ws, const DoubleFit& fit) {
  FitWorkspace trial = TrialOf(ws, fit);
  return EvaluateFit(trial) ? trial.Wss : HUGE_VALF;
}

// Single precision carries a fit whose Wss it gives within this of the double-precision one,
// or within its own round-off: a relative error of 1e-6 in every residual.
constexpr double kCarried = 1e-3;
constexpr double kSinglePrecisionFloor = 1e-12;

// The Wss that round-off in single precision alone may give: kSinglePrecisionFloor times the
// weighted sum of the squared concentrations.
double RoundOffWss(const FitWorkspace& ws) {
  double sum = 0;
  for (int i = 1; i <= ws.PairCount; ++i)
    sum += double(ws.Weights[i]) * ws.Concentrations[i] * ws.Concentrations[i];
  return kSinglePrecisionFloor * sum;
}

FinishOutcome TakeBest(FitWorkspace& ws, const StartSearch& search, int model, bool lag_at_least_zero) {
  std::vector<const DoubleFit*> fits = search.All(model, lag_at_least_zero);
  std::sort(fits.begin(), fits.end(), [](const DoubleFit* a, const DoubleFit* b) { return a->Wss < b->Wss; });
  // The candidates up to the first that single precision carries are tried in the order of
  // their single-precision Wss: one lost to round-off may come out above a fit after it.
  std::vector<std::pair<float, DoubleFit>> pending;
  const double round_off = RoundOffWss(ws);
  const auto try_pending = [&]() -> std::optional<FinishOutcome> {
    std::stable_sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [at, fit] : pending) {
      switch (TakeIfBetter(ws, fit)) {
        case Taken::Yes: return FinishOutcome::Improved;
        case Taken::NotBetter:
          if (!(fit.Wss + round_off < (1 - kLostToRoundOff) * ws.Wss)) return FinishOutcome::Kept;
          break;
        case Taken::Unusable: break;
      }
    }
    pending.clear();
    return std::nullopt;
  };
  for (std::size_t k = 0; k < fits.size() && k < kFitsTriedAtALimit; ++k) {
    const DoubleFit& explored = *fits[k];
    // One that creeps along a valley towards a limit may pass the best explored point.
    const std::size_t tried = k < kFitsTried ? 2 : 1;
    const DoubleFit end = k < kFitsTried ? FittedToTheEnd(ws, explored, kStoredFit) : explored;
    // A fit run to a limit may be unusable where the explored point before it is not.
    const DoubleFit* candidates[] = {&end, &explored};
    for (std::size_t c = 0; c < tried; ++c) {
      const DoubleFit& fit = *candidates[c];
      const float at = SinglePrecisionWssOf(ws, fit);
      pending.push_back({at, fit});
      if (!(at <= (1 + kCarried) * fit.Wss + round_off)) continue;
      if (const std::optional<FinishOutcome> outcome = try_pending()) return *outcome;
    }
  }
  if (const std::optional<FinishOutcome> outcome = try_pending()) return *outcome;
  return FinishOutcome::Kept;
}

// The search is left out when the grid shows no basin that could hold a smaller Wss than the
// fitter's result. The grid's Wss of a point bounds only its own basin's minimum from above, and
// a factor-2 grid may lie well above the minimum next to it; so every grid point whose Wss comes
// near must lie in the fitter's basin: each within this factor of the best grid point's Wss...
constexpr double kNearTheGridsBest = 1.5;
// ...or of the fitter's Wss,...
constexpr double kNearTheFittersWss = 3;
// ...with each rate within this factor of the fitter's (for a model with lag time, whose basins
// lie closer, the second factor, and the lag time within a quarter of the first sampling time).
constexpr double kRateInBasin = 3;
constexpr double kRateInBasinWithLag = 2;
// A term whose rate has it fall below e^(-20) by the first sampling time is gone at any faster
// rate too: such rates count as equal.
constexpr double kGoneByTheFirstSample = 20;

// Rates are compared sorted: the terms of a sum may swap, and so may ka with k or alpha (with
// other coefficients, the same curve).
template <class P, class Q>
bool InOneBasin(const FitWorkspace& ws, int model, const P& a, const Q& b) {
  const double first = FirstPositiveTime(ws);
  if (!(first > 0)) return false;
  const double fastest = kGoneByTheFirstSample / first;
  std::array<double, kMaxParams> ra{}, rb{};
  std::size_t n = 0;
  double fastest_a = 0, fastest_b = 0;
  for (int j : RateIndices(model)) {
    if (!(a[j] > 0 && b[j] > 0)) return false;
    fastest_a = std::max(fastest_a, double(a[j]));
    fastest_b = std::max(fastest_b, double(b[j]));
    ra[n] = std::min(double(a[j]), fastest);
    rb[n] = std::min(double(b[j]), fastest);
    ++n;
  }
  const auto end_a = ra.begin() + static_cast<std::ptrdiff_t>(n);
  const auto end_b = rb.begin() + static_cast<std::ptrdiff_t>(n);
  std::sort(ra.begin(), end_a);
  std::sort(rb.begin(), end_b);
  const int lag = LagIndex(model);
  const double factor = lag != 0 ? kRateInBasinWithLag : kRateInBasin;
  for (std::size_t k = 0; k < n; ++k)
    if (std::fabs(std::log(ra[k] / rb[k])) > std::log(factor)) return false;
  if (lag == 0 || std::fabs(double(a[lag]) - double(b[lag])) <= first / 4) return true;
  // Where the fastest term of each is gone by the first sampling time after its own lag time,
  // both curves are the slower terms alone on the samples, and their lag times only scale them:
  // a valley of ever faster absorption joins the two.
  return fastest_a * (first - double(a[lag])) >= kGoneByTheFirstSample &&
         fastest_b * (first - double(b[lag])) >= kGoneByTheFirstSample;
}

// Three exponentials, or two with absorption and lag, make grids too coarse for this.
bool GridCanSettle(int model) { return model != 3 && model != 8; }

// True when no point of the grid of `model` could lie in a basin with a smaller Wss than `own`
// (a point of `model`, with its Wss).
bool GridShowsNoOtherBasin(const FitWorkspace& ws, int model, const std::vector<ParamArray>& grid,
                           const DoubleParams& own, double own_wss) {
  std::vector<double> grid_wss;
  for (const ParamArray& point : grid) {
    const DoubleFit at = FitInDouble(ws, model, point, {.IterationLimit = 0});
    grid_wss.push_back(at.Ok ? at.Wss : HUGE_VAL);
  }
  const double grid_best = *std::min_element(grid_wss.begin(), grid_wss.end());
  for (std::size_t k = 0; k < grid.size(); ++k) {
    const double wss = grid_wss[k];
    if (!(wss < HUGE_VAL)) continue;
    if (wss < own_wss) return false;
    const bool near = wss < kNearTheGridsBest * grid_best || wss < kNearTheFittersWss * own_wss;
    if (near && !InOneBasin(ws, model, grid[k], own)) return false;
  }
  return true;
}

// A fit of models 2, 5, 9 whose smaller term's coefficient is below this share of the highest
// concentration, or of model 6 whose lag time is below this share of the first sampling time,
// lies next to the nested smaller model.
constexpr double kNextToTheNested = 0.01;

bool NearTheNestedModel(const FitWorkspace& ws, const DoubleFit& fit) {
  const DoubleParams& p = fit.Params;
  switch (fit.ModelNo) {
    case 2:
    case 5:
    case 9: {
      double highest = 0;
      for (int i = 1; i <= ws.PairCount; ++i) highest = std::max(highest, double(ws.Concentrations[i]));
      return std::min(std::fabs(p[1]), std::fabs(p[3])) <= kNextToTheNested * highest;
    }
    case 6:
      return p[4] <= kNextToTheNested * FirstPositiveTime(ws);
    default:
      return true;
  }
}

// The parameters of the nested smaller model from a fit of `fit.ModelNo` near it: the term with
// the larger coefficient (with ka for model 9), or model 6 without its lag time.
ParamArray MainTermOf(const DoubleFit& fit, int smaller) {
  const DoubleParams& p = fit.Params;
  ParamArray out{};
  switch (fit.ModelNo) {
    case 2:
    case 5:
    case 9: {
      const int term = std::fabs(p[3]) > std::fabs(p[1]) ? 3 : 1;
      out[1] = static_cast<float>(p[term]);
      out[2] = static_cast<float>(p[term + 1]);
      if (smaller == 7) out[3] = static_cast<float>(p[5]);
      break;
    }
    case 6:
      for (int j = 1; j <= 3; ++j) out[j] = static_cast<float>(p[j]);
      break;
    default:
      break;
  }
  return out;
}

// Single-precision Wss of points of models 1-9 on the curve and weights of a workspace.
class SinglePrecisionWss {
 public:
  explicit SinglePrecisionWss(const FitWorkspace& ws) : scratch_(ws) {}

  // Infinite outside the model's domain or where the exponent guard refuses the point.
  float At(int model, const ParamArray& p) {
    if (IsLinearModel(model)) {
      ParamArray params = p;
      for (int j = ModelParamCount(model, scratch_.RouteCode) + 1; j <= kMaxParams; ++j)
        params[j] = 0;
      return InModelDomain(scratch_, model, params) ? GuardedWss(scratch_, model, params)
                                                    : HUGE_VALF;
    }
    scratch_.ModelNo = model;
    scratch_.ParamCount = ModelParamCount(model, scratch_.RouteCode);
    scratch_.Params = p;
    for (int j = scratch_.ParamCount + 1; j <= kMaxParams; ++j) scratch_.Params[j] = 0;
    scratch_.OverflowFlag = false;
    if (!InModelDomain(scratch_, model, scratch_.Params) || !EvaluateFit(scratch_)) return HUGE_VALF;
    return scratch_.Wss;
  }

  // The double-precision optimum rounded to single precision may miss the smallest
  // single-precision Wss next to it by round-off: steps of one unit in the last place of a
  // parameter go down to it. p and wss (its Wss) move there.
  void StepDown(int model, ParamArray& p, float& wss) {
    const int n = ModelParamCount(model, scratch_.RouteCode);
    // The steps from the present p known not to lower wss: those tried since it was reached,
    // and the one back to where it came from. They are not evaluated again.
    std::array<std::array<bool, 2>, kMaxParams + 1> not_lower{};
    bool moved = true;
    for (int pass = 0; pass < kFloatSteps && moved; ++pass) {
      moved = false;
      for (int j = 1; j <= n; ++j) {
        for (int way = 0; way < 2; ++way) {
          if (not_lower[j][way]) continue;
          ParamArray step = p;
          step[j] = std::nextafter(p[j], way == 0 ? -HUGE_VALF : HUGE_VALF);
          const float at = At(model, step);
          if (at < wss) {
            wss = at;
            p = step;
            moved = true;
            not_lower = {};
            not_lower[j][1 - way] = true;
          } else {
            not_lower[j][way] = true;
          }
        }
      }
    }
  }

 private:
  static constexpr int kFloatSteps = 8;
  FitWorkspace scratch_;
};

// Of fits of one basin, ws takes the one with the smallest single-precision Wss (stepped down
// by round-off) when it is better than ws; the others stand in where it is unusable. Nothing
// when none is usable.
std::optional<FinishOutcome> TakeSmallestInSinglePrecision(FitWorkspace& ws, std::vector<DoubleFit> fits) {
  if (fits.empty()) return std::nullopt;
  SinglePrecisionWss single(ws);
  std::vector<std::pair<float, std::size_t>> order;
  for (std::size_t k = 0; k < fits.size(); ++k) {
    // Fits that round to the same point share its evaluation.
    const ParamArray p = ToFloatParams(fits[k].Params);
    const auto same = std::find_if(order.begin(), order.end(), [&](const auto& other) {
      const DoubleFit& o = fits[other.second];
      if (o.ModelNo != fits[k].ModelNo) return false;
      for (int j = 1; j <= o.ParamCount; ++j)
        if (static_cast<float>(o.Params[j]) != p[j]) return false;
      return true;
    });
    order.push_back({same != order.end() ? same->first : single.At(fits[k].ModelNo, p), k});
  }
  std::stable_sort(order.begin(), order.end());
  DoubleFit& best = fits[order.front().second];
  ParamArray p = ToFloatParams(best.Params);
  float wss = order.front().first;
  if (wss < HUGE_VALF) {
    single.StepDown(best.ModelNo, p, wss);
    for (int j = 1; j <= best.ParamCount; ++j) best.Params[j] = p[j];
  }
  for (const auto& [at, k] : order) {
    switch (TakeIfBetter(ws, fits[k])) {
      case Taken::Yes: return FinishOutcome::Improved;
      case Taken::NotBetter: return FinishOutcome::Kept;
      case Taken::Unusable: break;
    }
  }
  return std::nullopt;
}

// The fit of a model with lag at lag time 0 as a fit of the model without lag, and the reverse.
DoubleFit WithoutLag(const DoubleFit& fit) {
  DoubleFit out = fit;
  out.ModelNo = WithoutLagOf(fit.ModelNo);
  out.Params[fit.ParamCount] = 0;
  out.ParamCount = fit.ParamCount - 1;
  return out;
}
DoubleFit AtZeroLag(const DoubleFit& fit, int lag_model) {
  DoubleFit out = fit;
  out.ModelNo = lag_model;
  out.ParamCount = fit.ParamCount + 1;
  out.Params[out.ParamCount] = 0;
  return out;
}

// Where the bottom lies at coefficients beyond what single precision carries, the points with
// |A| at these multiples of the highest concentration stand in, the nearer one first (the
// other where single precision gives the first no statistics).
constexpr std::array<double, 2> kLargestCoefficients = {1000, 100};
// A short polish of the nearer one in the model's own coordinates.
constexpr DoubleFitOptions kPolish = {.IterationLimit = 5};

// The explored fit of the fitter's result fitted to the end: the fits to be stored, best first.
// A fit of model 9 whose exploration has not ended may be creeping along the valley where a
// disposition rate merges with ka, for hundreds of iterations more: the fit across the merge
// (merging_absorption_fit.h) reaches the valley's bottom in a few.
std::vector<DoubleFit> EndedFrom(const FitWorkspace& ws, const DoubleFit& explored) {
  if (explored.ModelNo == 9 && explored.Iterations >= kExploration.IterationLimit) {
    std::vector<DoubleFit> across = FitAcrossMergingAbsorption(ws, explored, kLargestCoefficients);
    if (!across.empty()) {
      const DoubleFit polished = FitInDouble(ws, explored.ModelNo, across.front().Params, kPolish);
      if (polished.Ok) across.front() = polished;
      return across;
    }
  }
  return {FittedToTheEnd(ws, explored, kStoredFit)};
}

// Model 9 where ka merges with one disposition rate while the other term stays (a plateau, the
// other rate running to 0): the search's best may end in a basin beside that limit, its merging
// pair too far apart for the fit across the merge to join them. A start on the merge itself
// (the pair put at their geometric mean, 1 % apart, the curve D t e^(-k t) + B (e^(-beta t) -
// e^(-k t)) solved for D and B by weighted least squares) fitted across it joins the search.
constexpr double kMergedApart = 0.01;
// Only a pair this close is taken for merging: the others keep their basins.
constexpr double kMergingPairWithin = 2;

void AddMergedWithKa(const FitWorkspace& ws, StartSearch& search) {
  const DoubleFit* best = search.Best(9);
  if (best == nullptr) return;
  const DoubleParams& p = best->Params;
  if (!(p[2] > 0 && p[4] > 0 && p[5] > 0)) return;
  const int near = std::fabs(std::log(p[2] / p[5])) <= std::fabs(std::log(p[4] / p[5])) ? 2 : 4;
  if (std::fabs(std::log(p[near] / p[5])) > std::log(kMergingPairWithin)) return;
  const double k = std::sqrt(p[near] * p[5]), beta = p[near == 2 ? 4 : 2];
  double s11 = 0, s12 = 0, s22 = 0, r1 = 0, r2 = 0;
  for (int i = 1; i <= ws.PairCount; ++i) {
    const double t = ws.Times[i], w = ws.Weights[i], c = ws.Concentrations[i];
    const double f1 = t * std::exp(-k * t), f2 = std::exp(-beta * t) - std::exp(-k * t);
    s11 += w * f1 * f1;
    s12 += w * f1 * f2;
    s22 += w * f2 * f2;
    r1 += w * f1 * c;
    r2 += w * f2 * c;
  }
  const double det = s11 * s22 - s12 * s12;
  if (!(std::fabs(det) > 0)) return;
  const double d = kMergedApart * k;
  ParamArray start{};
  start[1] = static_cast<float>(-(r1 * s22 - r2 * s12) / det / d);
  start[2] = static_cast<float>(k + d);
  start[3] = static_cast<float>((s11 * r2 - s12 * r1) / det);
  start[4] = static_cast<float>(beta);
  start[5] = static_cast<float>(k);
  const DoubleFit on_the_merge = FitInDouble(ws, 9, start, {.IterationLimit = 0});
  if (!on_the_merge.Ok) return;
  for (const DoubleFit& fit : FitAcrossMergingAbsorption(ws, on_the_merge, kLargestCoefficients)) search.Add(fit);
}

// Model 9 where the last sampling interval is longer than all the time before it: the curve may
// fall to 0 within it, clipped there, a limit with a terminal coefficient below 0 (the two
// slower rates running to 0, their terms a straight fall). A start with the search's fastest
// rate, -Cmax its coefficient, the slower two at 0.01 and 0.02 / t(N) and a fall from Cmax to
// 0 by t(N), fitted at once: the rounds' first looks are too short for it.
constexpr double kSlowPairTimesLastSample[] = {0.01, 0.02};

void AddFallWithinTheLastInterval(const FitWorkspace& ws, StartSearch& search) {
  const int n = ws.PairCount;
  if (n < 3 || !(ws.Times[n] - ws.Times[n - 1] > ws.Times[n - 1])) return;
  const DoubleFit* best = search.Best(9);
  if (best == nullptr) return;
  double highest = 0;
  for (int i = 1; i <= n; ++i) highest = std::max(highest, double(ws.Concentrations[i]));
  const double last = ws.Times[n];
  const double fastest = std::max({best->Params[2], best->Params[4], best->Params[5]});
  if (!(highest > 0 && last > 0 && fastest > 0)) return;
  ParamArray start{};
  start[1] = static_cast<float>(-highest);
  start[2] = static_cast<float>(fastest);
  start[4] = static_cast<float>(kSlowPairTimesLastSample[0] / last);
  start[5] = static_cast<float>(kSlowPairTimesLastSample[1] / last);
  // B (e^(-beta t) - e^(-ka t)) falls by B (ka - beta) per unit of time.
  start[3] = static_cast<float>(-highest / last / (start[5] - start[4]));
  search.Fit(9, start, kExploration);
}

// The fitter's result fitted on, and where the grid shows no basin besides its own that could
// hold a smaller Wss, stored: nothing when the grid cannot tell or shows another basin.
std::optional<FinishOutcome> SettleByTheGrid(FitWorkspace& ws, const std::vector<ParamArray>& grid) {
  const int model = ws.ModelNo;
  if (!GridCanSettle(model) || grid.empty()) return std::nullopt;
  const DoubleFit explored = FitInDouble(ws, model, ws.Params, kExploration);
  if (!explored.Ok || !GridShowsNoOtherBasin(ws, model, grid, explored.Params, explored.Wss)) return std::nullopt;
  std::vector<DoubleFit> candidates = EndedFrom(ws, explored);
  const DoubleFit own = candidates.front();
  candidates.push_back(explored);
  // Where the fit lies next to the nested smaller model (a coefficient near 0, lag time near 0)
  // the two may differ by round-off only: the smaller model fitted from this fit's main term,
  // embedded, goes on as well, so that the larger model never stores a larger Wss than the
  // smaller.
  const int smaller = NestedSmallerModel(model);
  if (smaller != kNoModel && NearTheNestedModel(ws, own)) {
    const DoubleFit small = FitInDouble(ws, smaller, MainTermOf(own, smaller), kNestedEnd);
    if (small.Ok) {
      const ParamArray embedded = EmbedSmaller(ToFloatParams(small.Params), smaller, model);
      const DoubleFit fit = FitInDouble(ws, model, embedded, kNestedEnd);
      if (fit.Ok) candidates.push_back(fit);
    }
  }
  return TakeSmallestInSinglePrecision(ws, candidates);
}

// The finish after the fitter switched from `requested` (with lag) to the model without lag,
// from one grid of the model with lag, whose points at lag time 0 are those of the model without.
// The fitter's result lies at the edge lag time 0 of the model with lag rather than at one of its
// minima, so the grid cannot settle it; but the grid points in its basin add nothing that the
// fitter's result fitted further and at lag time 0 does not. The others, the fitter's estimate
// and the fitter's result are explored, and as in the whole search the model with lag stands
// where one of its fits keeps a lag time above 0. Nothing where the grid cannot tell its basins.
std::optional<FinishOutcome> FinishAfterTheSwitch(FitWorkspace& ws, const FinishRequest& request, int requested,
                                                  const std::vector<ParamArray>& grid) {
  const int fitted = ws.ModelNo;
  if (!GridCanSettle(requested) || grid.empty() || fitted != WithoutLagOf(requested)) return std::nullopt;
  const DoubleFit own = FitInDouble(ws, fitted, ws.Params, kExploration);
  if (!own.Ok) return std::nullopt;
  const DoubleFit at_zero_lag = AtZeroLag(own, requested);

  StartSearch search(ws);
  search.Add(own);
  search.Queue(requested, ToFloatParams(at_zero_lag.Params));
  // An estimate of another model than the one with lag counts only where the model without lag
  // stands: it is explored only then. Explore decides each model's looks by that model's own,
  // so the fits come out the same as when all are explored at once.
  const bool estimate_usable = IsLinearModel(request.EstimateModel);
  if (estimate_usable && request.EstimateModel == requested) search.Queue(requested, request.Estimate);
  for (const ParamArray& point : grid)
    if (!InOneBasin(ws, requested, point, at_zero_lag.Params)) search.Queue(requested, point);
  search.Explore(true);

  const DoubleFit* best = search.Best(requested, true);
  DoubleFit chosen;
  if (best != nullptr && best->Params[best->ParamCount] > 0) {
    chosen = *best;
  } else {
    if (estimate_usable && request.EstimateModel != requested) {
      search.Queue(request.EstimateModel, request.Estimate);
      search.Explore(true);
    }
    // The model without lag, whose fits include those of the model with lag at lag time 0.
    std::vector<DoubleFit> without;
    for (const DoubleFit* fit : search.All(requested, true)) without.push_back(WithoutLag(*fit));
    for (const DoubleFit& fit : without) search.Add(fit);
    chosen = *search.Best(fitted);
  }
  if (const std::optional<FinishOutcome> outcome =
          TakeSmallestInSinglePrecision(ws, {FittedToTheEnd(ws, chosen, kStoredFit), chosen}))
    return outcome;
  // Where neither is usable (the smallest Wss at a limit), the search's other fits are.
  const FinishOutcome taken = TakeBest(ws, search, chosen.ModelNo, chosen.ModelNo == requested);
  // At a limit such as ka running to infinity every fit of the model without lag may be as
  // unusable as the fitter's result: rather than a failure, a usable fit of the model with lag
  // near it (TakeIfBetter's bounds) is stored, the model asked for.
  if (taken == FinishOutcome::Kept && chosen.ModelNo != requested) {
    FitWorkspace stored = ws;
    if (FitStatistics(stored) != FitOutcome::Finished) return TakeBest(ws, search, requested, true);
  }
  return taken;
}

// The double-precision fit of a model with lag cannot go on where its lag time has come down to
// 0 and the data ask for less: every such step leaves the domain, and the fit stalls with the
// other parameters short of their best at lag time 0. There the model without lag has the same
// curve: the best fit so stalled goes on as that model and joins the search at lag time 0.
constexpr double kStalledAtZeroLag = 1e-3;  // of the first sampling time
// Two fits whose Wss differ by less than this share are as good.
constexpr double kSameWss = 1e-6;

void FreeAtZeroLag(const FitWorkspace& ws, StartSearch& search, int lag_model) {
  const DoubleFit* best = search.Best(lag_model, true);
  if (best == nullptr || !(best->Params[best->ParamCount] <= kStalledAtZeroLag * FirstPositiveTime(ws))) return;
  const DoubleFit without = WithoutLag(*best);
  const DoubleFit fit = FitInDouble(ws, without.ModelNo, without.Params, kExploration);
  if (fit.Ok && fit.Wss < best->Wss) search.Add(AtZeroLag(fit, lag_model));
}

}  // namespace

FinishOutcome FinishFit(FitWorkspace& ws, const FinishRequest& request) {
  const int fitted = ws.ModelNo;
  if (!IsLinearModel(fitted)) return FinishOutcome::Kept;
  const int requested = request.RequestedModel != 0 ? request.RequestedModel : fitted;
  const bool estimate_usable = IsLinearModel(request.EstimateModel);

  const std::vector<ParamArray> grid = SeparableStarts(ws, requested, SeparableStartsOf(requested));
  const std::optional<FinishOutcome> outcome =
      fitted == requested ? SettleByTheGrid(ws, grid) : FinishAfterTheSwitch(ws, request, requested, grid);
  if (outcome) return *outcome;

  NestedFits nested(ws);
  StartSearch search(ws);
  search.Queue(fitted, ws.Params);
  if (estimate_usable) search.Queue(request.EstimateModel, request.Estimate);
  const bool lag = HasLagTime(requested);
  if (lag) {
    search.QueueAll(requested, LagTimeStarts(ws, requested));
    // A result without lag is the model with lag at lag time 0.
    if (fitted == WithoutLagOf(requested)) search.Queue(requested, WithZeroLag(ws.Params, requested));
    if (request.EstimateModel == WithoutLagOf(requested))
      search.Queue(requested, WithZeroLag(request.Estimate, requested));
  }
  nested.AddStarts(requested, search, 0, &grid);
  search.Explore();
  if (lag && IsTwoCompartmentAbsorption(requested)) {
    // The model without lag is the model with lag at lag time 0, a limit its fits, held at
    // lag time 0 or more, reach only from within its basin: its own best joins them.
    if (fitted == requested)
      if (const DoubleFit* without = nested.Best(WithoutLagOf(requested))) search.Add(AtZeroLag(*without, requested));
    FreeAtZeroLag(ws, search, requested);
  }
  if (requested == 9 && fitted == 9) {
    AddMergedWithKa(ws, search);
    AddFallWithinTheLastInterval(ws, search);
  }

  // The model with lag stands whenever one of its fits keeps a lag time above 0, or at 0 when
  // the fitter kept the lag; otherwise the model the fitter ended with, searched only then.
  const DoubleFit* best = lag ? search.Best(requested, true) : nullptr;
  if (best != nullptr && fitted != requested && !(best->Params[best->ParamCount] > 0)) {
    // A fit at lag time 0 may tie by round-off with one of the same curve after a lag time (the
    // absorption gone by the first sample either way): that one keeps the lag.
    const DoubleFit* after_a_lag = nullptr;
    for (const DoubleFit* fit : search.All(requested, true))
      if (fit->Params[fit->ParamCount] > 0 && (after_a_lag == nullptr || fit->Wss < after_a_lag->Wss)) after_a_lag = fit;
    best = after_a_lag != nullptr && after_a_lag->Wss <= (1 + kSameWss) * best->Wss ? after_a_lag : nullptr;
  }
  if (best == nullptr && fitted != requested) {
    nested.AddStarts(fitted, search);
    if (const DoubleFit* own = nested.Best(fitted)) search.Queue(fitted, ToFloatParams(own->Params));
    search.Explore();
  }
  if (best == nullptr) best = search.Best(fitted);
  if (best == nullptr) return FinishOutcome::Kept;
  return TakeBest(ws, search, best->ModelNo, best->ModelNo == requested && lag);
}

bool FitModelToCurve(FitWorkspace& ws) {
  if (EstimateInitialValues(ws).Failed()) return false;
  const int model = ws.ModelNo;
  const ParamArray estimate = ws.Params;
  SetWeights(ws);
  ws.OverflowFlag = false;
  if (!EvaluateFit(ws)) return false;
  ws.ConvergentPrecision = 0.001f;
  ws.IterationCount = 0;
  if (!MarquardtFit(ws).Finished()) {
    FitOptions simplex;
    simplex.ResetPrecisionOnEntry = true;
    simplex.ReloadSavedEstimates = true;
    simplex.SavedEstimates = estimate;
    ws.ModelNo = model;
    ws.ParamCount = ModelParamCount(model, ws.RouteCode);
    if (!SimplexFit(ws, simplex).Finished()) return false;
  }
  FinishFit(ws, {model, model, estimate});
  return true;
}

}  // namespace felk
