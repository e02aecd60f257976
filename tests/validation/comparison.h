// The comparison of the package's batch fits with the best in-domain point known for each fit:
// the reference fitter's optimum of this run, its cross-check when run, and the points recorded
// beside the set (best_known.h), whichever is lowest. Every fit counts: one whose best point is
// an interior optimum (attained) must end within 0.1 % of its Wss, one whose best point
// approaches a limit (a rate running to infinity, two rates merging, a coefficient going to 0)
// within 1 %; either only inside the model's domain. A fit below the best known point outside
// the domain is a failure, never a success.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "tests/validation/best_known.h"
#include "tests/validation/package_batch.h"
#include "tests/validation/reference_fit.h"
#include "tests/validation/validation_set.h"

namespace felk::validation {

constexpr double kAttainedMargin = 1e-3;
constexpr double kLimitMargin = 1e-2;

struct FitComparison {
  std::size_t ProfileIndex = 0;
  int WeightCode = 0;
  ReferenceFit Reference;   // this run's reference (models 10-12: only when recording)
  ReferenceFit CrossCheck;  // only when asked for
  bool HasReference = false, HasCrossCheck = false;
  double BestWss = 0;  // the best in-domain Wss known; +inf when none is known
  ParamVector BestParams{};
  std::string BestSource;
  bool Attained = false;     // the best point is an interior optimum
  std::string LimitVerdict;  // else the limit it approaches
  PackageFit Package;
  ParamVector PackageParams{};  // the stored point in the profile's model (a lag of 0 added)
  double PackageWss = 0;        // computed again in double at the stored parameters
  std::string PackageDomain;    // empty when the stored point lies inside the model's domain
  double Ratio = 0;             // PackageWss / BestWss; +inf for a failed computation
  bool Within = false;          // inside the domain and within the margin of the best point
  bool Below = false;           // inside the domain and below the best point by over 0.1 %
};

ReferenceProblem ProblemOf(const Profile& profile, int weight_code);

// Wss of a point of the profile's model in double precision: the closed forms for models 1-9,
// the adaptive integrator for models 10-12.
double WssAt(const ReferenceProblem& problem, const ParamVector& p);

struct CompareOptions {
  bool CrossCheck = false;   // run the second method on every fit
  bool MmReference = false;  // fit the Michaelis-Menten references (else only the record)
};

// Judges f.Package against f.BestWss and f.Attained: the stored point in the profile's model,
// its domain, its Wss computed again, the ratio, within reach or below.
void JudgePackageFit(const Profile& profile, FitComparison& f);

// Fits everything both ways. False with `error` when the package's files fail.
bool CompareWithReference(const std::vector<Profile>& profiles, const KnownPoints& known,
                          std::vector<FitComparison>& fits, std::string& error,
                          const CompareOptions& options = {});

// The record with every better in-domain point of `fits` (package points included).
KnownPoints ImprovedKnownPoints(const std::vector<Profile>& profiles,
                                const std::vector<FitComparison>& fits, KnownPoints known);

struct Tally {
  int Fits = 0;
  int Attained = 0, AttainedWithin = 0;
  int Limit = 0, LimitWithin = 0;
  int Failed = 0;       // a failed computation stored
  int OutOfDomain = 0;  // a stored point outside the model's domain
  int Below = 0;        // below the best known point inside the domain: the record must improve
  int Unknown = 0;      // no best point known (a missing record)
  std::vector<double> Ratios;
  int Within() const { return AttainedWithin + LimitWithin; }
  double Share() const { return Fits > 0 ? static_cast<double>(Within()) / Fits : 1; }
  double MedianRatio() const;
};

struct ValidationSummary {
  std::array<std::array<Tally, 3>, 13> ByModelAndWeight{};  // [model][weight code]
  std::array<Tally, 13> ByModel{};
  Tally Overall;
};

ValidationSummary Summarise(const std::vector<Profile>& profiles,
                            const std::vector<FitComparison>& fits);

void PrintSummary(const ValidationSummary& summary, std::ostream& out);
// One line per fit not within its margin, below the best point or outside the domain.
void PrintMisses(const std::vector<Profile>& profiles, const std::vector<FitComparison>& fits,
                 std::ostream& out);
// How often the reference and its cross-check agree within 0.1 %, and which was lower.
void PrintCrossCheck(const std::vector<FitComparison>& fits, std::ostream& out);

}  // namespace felk::validation
