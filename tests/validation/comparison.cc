/*
 * Fits each profile under three weights with the reference methods and with the package, then
 * judges the package's stored point against the lowest in-domain point available.
 * CompareWithReference drives this: workers fill in the reference fits while the calling thread
 * runs the package, and once all have joined, a serial pass picks the best point and hands each
 * fit to JudgePackageFit. Candidates and package points alike get their Wss from WssAt, which
 * makes the values comparable. The recording, tallying and printing functions only read finished
 * fits, so they have to come after it.
 */
#include "tests/validation/comparison.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#include "engine/model_catalog.h"
#include "tests/validation/cross_check.h"
#include "tests/validation/mm_reference.h"

namespace felk::validation {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::array<const char*, 3> kWeightNames = {"1", "1/C", "1/C^2"};

bool IsMm(int model) { return IsMichaelisMentenModel(model); }

// Adds one fit to a tally. A fit without a known best point has Attained false and Within false,
// so it is counted under Unknown and also as a miss on the limit side, which lowers the share.
void Count(Tally& t, const FitComparison& f) {
  ++t.Fits;
  if (!std::isfinite(f.BestWss)) ++t.Unknown;
  if (f.Attained) {
    ++t.Attained;
    t.AttainedWithin += f.Within ? 1 : 0;
  } else {
    ++t.Limit;
    t.LimitWithin += f.Within ? 1 : 0;
  }
  if (!f.Package.HasResult) ++t.Failed;
  if (f.Package.HasResult && !f.PackageDomain.empty()) ++t.OutOfDomain;
  if (f.Below) ++t.Below;
  t.Ratios.push_back(f.Ratio);
}

std::string Line(const std::string& label, const Tally& t) {
  char buffer[200];
  std::snprintf(buffer, sizeof buffer, "%-13s %5d %5d/%-5d %4d/%-4d %6.1f %% %12.6g %6d %6d %6d",
                label.c_str(), t.Fits, t.AttainedWithin, t.Attained, t.LimitWithin, t.Limit,
                100 * t.Share(), t.MedianRatio(), t.Failed, t.OutOfDomain, t.Below);
  return buffer;
}

// The stored point in the parameters of the profile's model: a fit the lag-time rule moved to
// the model without lag is the model with lag at lag 0.
bool InProfileModel(int profile_model, const PackageFit& fit, ParamVector& p) {
  // Entries beyond the stored parameters stay 0. Any other difference of model returns false,
  // because the stored numbers would then mean something else in the profile's formula.
  p = {};
  std::copy(fit.Params.begin(), fit.Params.end(), p.begin());
  if (fit.ModelNo == profile_model) return true;
  if (!HasLagTime(profile_model) || fit.ModelNo != WithoutLagOf(profile_model)) return false;
  p[static_cast<std::size_t>(ReferenceParamCount(profile_model) - 1)] = 0;  // the lag comes last
  return true;
}

// An empty answer means an interior optimum, otherwise the text names the limit;
// CompareWithReference derives Attained from that.
std::string JudgeBest(const ReferenceProblem& problem, const ParamVector& p) {
  return IsMm(problem.ModelNo) ? JudgeMmPoint(problem, p) : JudgeReferencePoint(problem, p);
}

}  // namespace

// Sorts a copy, so Ratios keeps the order of the fits. Infinite ratios sort last but still count:
// {1, 1.2, inf} gives 1.2, {1, 1.2, 1.4, inf} gives 1.3, and {1, inf} gives infinity.
double Tally::MedianRatio() const {
  if (Ratios.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::vector<double> sorted = Ratios;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t mid = sorted.size() / 2;
  return sorted.size() % 2 == 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// The profile's true parameters are left out, so a fitter that gets only the problem works from
// the data alone; CompareWithReference passes them to FitReference separately.
ReferenceProblem ProblemOf(const Profile& profile, int weight_code) {
  ReferenceProblem problem;
  problem.ModelNo = profile.ModelNo;
  problem.WeightCode = weight_code;
  problem.RouteCode = profile.RouteCode;
  problem.Dose = profile.Dose;
  problem.InfusionTime = profile.InfusionTime;
  problem.Times.assign(profile.Times.begin(), profile.Times.end());
  problem.Concentrations.assign(profile.Concentrations.begin(), profile.Concentrations.end());
  return problem;
}

double WssAt(const ReferenceProblem& problem, const ParamVector& p) {
  return IsMm(problem.ModelNo) ? MmWss(problem, p) : ReferenceWss(problem, p);
}

void JudgePackageFit(const Profile& profile, FitComparison& f) {
  const ReferenceProblem problem = ProblemOf(profile, f.WeightCode);
  // Set before the first return, so a fit that leaves early counts as a miss with an infinite
  // ratio.
  f.Ratio = kInf;
  f.PackageWss = kInf;
  f.Within = f.Below = false;
  f.PackageDomain.clear();
  if (!f.Package.HasResult) return;
  if (!InProfileModel(profile.ModelNo, f.Package, f.PackageParams)) {
    // A text here makes Count book the fit as out of domain and keeps its point out of the record.
    f.PackageDomain = "stored as model " + std::to_string(f.Package.ModelNo);
    return;
  }
  f.PackageDomain = JudgeDomain(problem, f.PackageParams);
  f.PackageWss = WssAt(problem, f.PackageParams);
  // A point outside the domain keeps its Wss for the listing but gets no ratio, so a Wss under the
  // best one cannot pass as a success there.
  if (!f.PackageDomain.empty() || !std::isfinite(f.PackageWss) || !std::isfinite(f.BestWss)) {
    return;
  }
  // A best Wss of 0 cannot be a divisor: a package Wss of 0 then counts as ratio 1, a positive one
  // as infinite.
  f.Ratio = f.BestWss > 0 ? f.PackageWss / f.BestWss : (f.PackageWss == 0 ? 1 : kInf);
  const double margin = f.Attained ? kAttainedMargin : kLimitMargin;
  // With a best Wss of 2, an attained fit is within up to 2.002 and a limit fit up to 2.02. Below
  // starts under 1.998 for both kinds, and such a fit is Within as well.
  f.Within = f.PackageWss <= f.BestWss * (1 + margin);
  f.Below = f.PackageWss < f.BestWss * (1 - kAttainedMargin);
}

bool CompareWithReference(const std::vector<Profile>& profiles, const KnownPoints& known,
                          std::vector<FitComparison>& fits, std::string& error,
                          const CompareOptions& options) {
  // Slot n holds profile n / 3 with weight code n % 3, so slot 7 is the third profile with code 1.
  // The vector must keep its size from here on, since the workers hold references into it.
  fits.assign(profiles.size() * 3, FitComparison{});
  for (std::size_t n = 0; n < fits.size(); ++n) {
    fits[n].ProfileIndex = n / 3;
    fits[n].WeightCode = static_cast<int>(n % 3);
  }
  // The reference fits are independent of one another and of the package's run, which works
  // in a folder of its own: they go to workers while this thread runs the batch computation.
  std::atomic<std::size_t> next{0};
  // The atomic counter hands out each index once, so every slot has a single writer and needs no
  // lock.
  const auto work = [&] {
    for (std::size_t n; (n = next++) < fits.size();) {
      FitComparison& f = fits[n];
      const Profile& p = profiles[f.ProfileIndex];
      const ReferenceProblem problem = ProblemOf(p, f.WeightCode);
      // Depends on the profile and weight but not on the thread, so the random starts are the same
      // whichever worker takes the fit.
      const auto seed = static_cast<unsigned>(p.Id * 3 + f.WeightCode);
      if (IsMm(p.ModelNo)) {
        if (options.MmReference) {
          f.Reference = FitMmReference(problem);
          f.HasReference = true;
        }
        if (options.CrossCheck) {
          f.CrossCheck = CrossCheckMm(problem, seed);
          f.HasCrossCheck = true;
        }
        continue;
      }
      ParamVector truth{};
      std::copy(p.TrueParams.begin(), p.TrueParams.end(), truth.begin());
      f.Reference = FitReference(problem, &truth);
      f.HasReference = true;
      if (options.CrossCheck) {
        f.CrossCheck = CrossCheckLinear(problem, seed);
        f.HasCrossCheck = true;
      }
    }
  };
  std::vector<std::thread> workers;
  // hardware_concurrency may return 0; the minimum of 2 gives at least one worker beside this
  // thread.
  const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned k = 1; k < cores; ++k) workers.emplace_back(work);
  std::vector<PackageFits> package;
  const bool computed = FitWithBatchComputation(profiles, package, error);
  // With the batch computation finished, this thread helps with the fits still left.
  work();
  // Joining comes before the failure return: the workers use locals of this function, and
  // destroying a thread that is still joinable terminates the program.
  for (std::thread& t : workers) t.join();
  if (!computed) return false;

  for (FitComparison& f : fits) {
    const Profile& profile = profiles[f.ProfileIndex];
    const ReferenceProblem problem = ProblemOf(profile, f.WeightCode);
    f.BestWss = kInf;
    // Takes a candidate if it lies in the domain and its Wss, computed here and not read from the
    // record, is strictly lower. On a tie the earlier offer stays: reference, then cross-check,
    // then record.
    const auto offer = [&](const ParamVector& p, const std::string& source) {
      if (!JudgeDomain(problem, p).empty()) return;
      const double wss = WssAt(problem, p);
      if (wss < f.BestWss) {
        f.BestWss = wss;
        f.BestParams = p;
        f.BestSource = source;
      }
    };
    if (f.HasReference && f.Reference.InDomain) offer(f.Reference.Params, "reference");
    if (f.HasCrossCheck && f.CrossCheck.InDomain) offer(f.CrossCheck.Params, "cross-check");
    if (const auto k = known.find({profile.Id, f.WeightCode}); k != known.end()) {
      offer(k->second.Params, k->second.Source);
    }
    if (std::isfinite(f.BestWss)) {
      f.LimitVerdict = JudgeBest(problem, f.BestParams);
      f.Attained = f.LimitVerdict.empty();
    } else {
      f.LimitVerdict = "no point known";
    }

    f.Package = package[f.ProfileIndex][static_cast<std::size_t>(f.WeightCode)];
    JudgePackageFit(profile, f);
  }
  return true;
}

// Entries for profiles not in `fits` are kept. When `known` is the record CompareWithReference was
// given, its in-domain points were already candidates there, so they give way only to a point at
// least as low.
KnownPoints ImprovedKnownPoints(const std::vector<Profile>& profiles,
                                const std::vector<FitComparison>& fits, KnownPoints known) {
  for (const FitComparison& f : fits) {
    const Profile& profile = profiles[f.ProfileIndex];
    KnownPoint point;
    point.Params = f.BestParams;
    point.Wss = f.BestWss;
    point.Source = f.BestSource;
    // Any lower package point is taken, even one by less than the margin that sets Below. With no
    // best point known, point.Wss is infinite and an in-domain package point with a finite Wss
    // becomes the first entry.
    if (f.Package.HasResult && f.PackageDomain.empty() && f.PackageWss < point.Wss) {
      point = {f.PackageParams, f.PackageWss, "package"};
    }
    if (std::isfinite(point.Wss)) known[{profile.Id, f.WeightCode}] = point;
  }
  return known;
}

ValidationSummary Summarise(const std::vector<Profile>& profiles,
                            const std::vector<FitComparison>& fits) {
  ValidationSummary s;
  for (const FitComparison& f : fits) {
    // The model number is the index itself: the arrays have 13 places, so 1 to 12 fit and place 0
    // stays unused.
    const auto model = static_cast<std::size_t>(profiles[f.ProfileIndex].ModelNo);
    Count(s.ByModelAndWeight[model][static_cast<std::size_t>(f.WeightCode)], f);
    Count(s.ByModel[model], f);
    Count(s.Overall, f);
  }
  return s;
}

void PrintSummary(const ValidationSummary& summary, std::ostream& out) {
  out << "model weight   fits attained    limit    share median ratio failed domain  below\n";
  for (std::size_t m = 1; m <= 12; ++m) {
    if (summary.ByModel[m].Fits == 0) continue;
    for (std::size_t w = 0; w < 3; ++w) {
      out << Line(std::to_string(m) + (m < 10 ? "     " : "    ") + kWeightNames[w],
                  summary.ByModelAndWeight[m][w])
          << "\n";
    }
    out << Line(std::to_string(m) + (m < 10 ? "     " : "    ") + "all", summary.ByModel[m])
        << "\n";
  }
  out << Line("overall", summary.Overall) << "\n";
  if (summary.Overall.Unknown > 0) {
    out << summary.Overall.Unknown << " fits have no known point: run felk_validation --record\n";
  }
}

void PrintMisses(const std::vector<Profile>& profiles, const std::vector<FitComparison>& fits,
                 std::ostream& out) {
  for (const FitComparison& f : fits) {
    // A fit below the best point is also Within, so it needs the second test to be listed.
    if (f.Within && !f.Below) continue;
    const Profile& p = profiles[f.ProfileIndex];
    char buffer[260];
    std::snprintf(
        buffer, sizeof buffer,
        "profile %3d model %2d weight %-5s best %.7g (%s%s%s) package %.7g (%s, model %d)", p.Id,
        p.ModelNo, kWeightNames[static_cast<std::size_t>(f.WeightCode)], f.BestWss,
        f.BestSource.c_str(),
        f.Attained ? "" : ", limit: ", f.Attained ? "" : f.LimitVerdict.c_str(), f.PackageWss,
        !f.Package.HasResult           ? "failed"
        : f.Package.AlgorithmCode == 0 ? "Simplex"
                                       : "Marquardt",
        f.Package.ModelNo);
    out << buffer << (f.Below ? " below the best known point" : "");
    if (!f.PackageDomain.empty()) out << "; outside the domain: " << f.PackageDomain;
    out << "\n";
  }
}

void PrintCrossCheck(const std::vector<FitComparison>& fits, std::ostream& out) {
  int both = 0, agree = 0, reference_lower = 0, cross_lower = 0;
  for (const FitComparison& f : fits) {
    if (!f.HasReference || !f.HasCrossCheck) continue;
    ++both;
    const double a = f.Reference.InDomain ? f.Reference.Wss : kInf;
    const double b = f.CrossCheck.InDomain ? f.CrossCheck.Wss : kInf;
    const double low = std::min(a, b);
    // A side outside the domain counts as infinite. If both are, a - b is NaN and the first test
    // fails, so a == b is what counts them as agreeing. 2.000 and 2.001 agree, since 0.001 is
    // under 0.002.
    if (std::abs(a - b) <= kAttainedMargin * low || a == b) {
      ++agree;
    } else if (a < b) {
      ++reference_lower;
    } else {
      ++cross_lower;
    }
  }
  out << "cross-check: " << both << " fits, " << agree << " agree within 0.1 %, reference lower "
      << reference_lower << ", cross-check lower " << cross_lower << "\n";
}

}  // namespace felk::validation
