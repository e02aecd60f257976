/*
 * Sets the package's batch fits against independently found optima and reports how often they
 * agree. CompareWithReference lays out three fits per profile, one for each weight code, lets
 * threads find the reference optima while the batch computation runs, and then judges each pair.
 * Summarise adds the judged fits up per model and weight, per model and overall, and the two print
 * functions turn tallies and single misses into text. Summarise and the print functions use
 * ProfileIndex, so they need the same profile list that the comparison was given.
 */
#include "tests/validation/comparison.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

namespace felk::validation {
namespace {

constexpr std::array<const char*, 3> kWeightNames = {"1", "1/C", "1/C^2"};

// A fit without an attained reference counts only in Fits, as there is nothing reliable to measure
// it by. A failed computation stays in Attained and adds an infinite ratio, so it lowers the share
// and pushes the median up.
void Count(Tally& t, const FitComparison& f) {
  ++t.Fits;
  if (!f.Reference.Attained) return;
  ++t.Attained;
  if (f.Within) ++t.Within;
  if (!f.Package.HasResult) ++t.Failed;
  if (f.Below) ++t.Below;
  t.Ratios.push_back(f.Ratio);
}

std::string Line(const std::string& label, const Tally& t) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%-14s %5d %8d %7d %7.1f %% %12.6g %6d %6d", label.c_str(),
                t.Fits, t.Attained, t.Within, 100 * t.Share(), t.MedianRatio(), t.Failed,
                t.Below);
  return buffer;
}

}  // namespace

// Infinite ratios from failed fits sort last: 1, 1.2 and infinity give 1.2, while 1, 1, infinity
// and infinity give infinity. With no attained fit the result is NaN.
double Tally::MedianRatio() const {
  if (Ratios.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::vector<double> sorted = Ratios;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t mid = sorted.size() / 2;
  return sorted.size() % 2 == 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

ReferenceProblem ProblemOf(const Profile& profile, int weight_code) {
  ReferenceProblem problem;
  problem.ModelNo = profile.ModelNo;
  problem.WeightCode = weight_code;
  problem.InfusionTime = profile.InfusionTime;
  problem.Times.assign(profile.Times.begin(), profile.Times.end());
  problem.Concentrations.assign(profile.Concentrations.begin(), profile.Concentrations.end());
  return problem;
}

bool CompareWithReference(const std::vector<Profile>& profiles, std::vector<FitComparison>& fits,
                          std::string& error) {
  // Three slots per profile in weight order: slot 7 is profile 2 with weight code 1. The vector
  // must not be resized while the threads run, since they write into its elements.
  fits.assign(profiles.size() * 3, FitComparison{});
  for (std::size_t n = 0; n < fits.size(); ++n) {
    fits[n].ProfileIndex = n / 3;
    fits[n].WeightCode = static_cast<int>(n % 3);
  }
  // The reference fits are independent of one another and of the package's run, which works
  // in a folder of its own: they go to workers while this thread runs the batch computation.
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // The atomic counter gives each index to one thread only, so no two threads write the same
    // Reference.
    for (std::size_t n; (n = next++) < fits.size();) {
      const Profile& p = profiles[fits[n].ProfileIndex];
      ParamVector truth{};
      std::copy(p.TrueParams.begin(), p.TrueParams.end(), truth.begin());
      fits[n].Reference = FitReference(ProblemOf(p, fits[n].WeightCode), &truth);
    }
  };
  std::vector<std::thread> workers;
  // hardware_concurrency may return 0; the floor of 2 still gives one worker beside this thread.
  const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned k = 1; k < cores; ++k) workers.emplace_back(work);
  std::vector<PackageFits> package;
  const bool computed = FitWithBatchComputation(profiles, package, error);
  // Once the batch run is over, this thread helps with the reference fits that are left.
  work();
  // Joining comes before the check for failure, because destroying a thread that is still joinable
  // ends the process.
  for (std::thread& t : workers) t.join();
  if (!computed) return false;

  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (FitComparison& f : fits) {
    f.Package = package[f.ProfileIndex][static_cast<std::size_t>(f.WeightCode)];
    const double reference = f.Reference.Wss;
    f.Ratio = kInf;
    if (!f.Package.HasResult) continue;
    const double wss = f.Package.Wss;
    // The stored model may be the one without lag, where the lag-time rule dropped it.
    ReferenceProblem stored = ProblemOf(profiles[f.ProfileIndex], f.WeightCode);
    stored.ModelNo = f.Package.ModelNo;
    ParamVector params{};
    std::copy(f.Package.Params.begin(), f.Package.Params.end(), params.begin());
    if (stored.ModelNo >= 1 && stored.ModelNo <= 9) {
      f.PackageVerdict = JudgeReferencePoint(stored, params);
    }
    // A reference Wss of 0 cannot be a divisor: an exact package fit then counts as 1, and a worse
    // one as infinity.
    f.Ratio = reference > 0 ? wss / reference : (wss == 0 ? 1 : kInf);
    // With a reference Wss of 2, Within holds up to 2.002, and Below needs less than 1.998 as well
    // as an empty verdict.
    f.Within = wss <= reference * (1 + kWithinMargin);
    f.Below = wss < reference * (1 - kWithinMargin) && f.PackageVerdict.empty();
  }
  return true;
}

ValidationSummary Summarise(const std::vector<Profile>& profiles,
                            const std::vector<FitComparison>& fits) {
  ValidationSummary s;
  for (const FitComparison& f : fits) {
    const auto model = static_cast<std::size_t>(profiles[f.ProfileIndex].ModelNo);
    Count(s.ByModelAndWeight[model][static_cast<std::size_t>(f.WeightCode)], f);
    Count(s.ByModel[model], f);
    Count(s.Overall, f);
  }
  return s;
}

void PrintSummary(const ValidationSummary& summary, std::ostream& out) {
  out << "model weight     fits attained  within   share  median ratio failed  below\n";
  for (std::size_t m = 1; m <= 9; ++m) {
    // A model without profiles gets no lines; its empty tallies would otherwise show a share of
    // 100 %.
    if (summary.ByModel[m].Fits == 0) continue;
    for (std::size_t w = 0; w < 3; ++w) {
      out << Line(std::to_string(m) + "     " + kWeightNames[w], summary.ByModelAndWeight[m][w])
          << "\n";
    }
    out << Line(std::to_string(m) + "     all", summary.ByModel[m]) << "\n";
  }
  out << Line("overall", summary.Overall) << "\n";
}

void PrintMisses(const std::vector<Profile>& profiles, const std::vector<FitComparison>& fits,
                 std::ostream& out) {
  for (const FitComparison& f : fits) {
    // A fit below the reference is also Within, so it has to be let through explicitly to be
    // listed.
    if (!f.Reference.Attained || (f.Within && !f.Below)) continue;
    const Profile& p = profiles[f.ProfileIndex];
    char buffer[200];
    std::snprintf(buffer, sizeof buffer,
                  "profile %3d model %d weight %-5s reference %.7g package %.7g (%s, model %d)",
                  p.Id, p.ModelNo, kWeightNames[static_cast<std::size_t>(f.WeightCode)],
                  f.Reference.Wss, static_cast<double>(f.Package.Wss),
                  !f.Package.HasResult              ? "failed"
                  : f.Package.AlgorithmCode == 0   ? "Simplex"
                                                   : "Marquardt",
                  f.Package.ModelNo);
    out << buffer << (f.Below ? " below the reference" : "");
    if (!f.PackageVerdict.empty()) out << "; stored point: " << f.PackageVerdict;
    out << "\n";
  }
}

}  // namespace felk::validation
