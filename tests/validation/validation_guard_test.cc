// The guard of the batch fits, on each of the typical set, the hard cases and the
// Michaelis-Menten set: every fit counts against the best in-domain point known (0.1 % of an
// attained optimum, 1 % of a limit); at least 98 % of them overall and 95 % of every model are
// within reach; no stored fit lies outside the model's domain; no fit ends below the best known
// point inside the domain (that point then belongs in the record: felk_validation --record).
// The held-out set stays out of it.
#include <gtest/gtest.h>

#include <iostream>
#include <map>

#include "tests/validation/comparison.h"

namespace felk::validation {
namespace {

constexpr double kOverallShare = 0.98;
constexpr double kModelShare = 0.95;

struct SetRun {
  std::vector<Profile> Profiles;
  std::vector<FitComparison> Fits;
  ValidationSummary Summary;
};

const SetRun& RunOf(const char* file_name) {
  static std::map<std::string, SetRun> runs;
  auto [it, fresh] = runs.try_emplace(file_name);
  if (fresh) {
    SetRun& run = it->second;
    std::string error;
    KnownPoints known;
    const std::string path = ValidationSetPath(file_name);
    EXPECT_TRUE(LoadValidationSet(path, run.Profiles, error)) << error;
    EXPECT_TRUE(LoadKnownPoints(KnownPointsPath(path), known, error)) << error;
    EXPECT_TRUE(CompareWithReference(run.Profiles, known, run.Fits, error)) << error;
    run.Summary = Summarise(run.Profiles, run.Fits);
    std::cout << file_name << "\n";
    PrintSummary(run.Summary, std::cout);
  }
  return it->second;
}

class ValidationGuard : public testing::TestWithParam<const char*> {};

TEST_P(ValidationGuard, NinetyEightPercentOfAllFitsReachTheBestKnownPoint) {
  const Tally& t = RunOf(GetParam()).Summary.Overall;
  ASSERT_GT(t.Fits, 0);
  EXPECT_EQ(t.Unknown, 0) << "fits without a known point: run felk_validation --record";
  EXPECT_GE(t.Share(), kOverallShare) << t.Within() << " of " << t.Fits;
}

TEST_P(ValidationGuard, EveryModelReachesNinetyFivePercent) {
  const SetRun& run = RunOf(GetParam());
  for (std::size_t m = 1; m <= 12; ++m) {
    const Tally& t = run.Summary.ByModel[m];
    if (t.Fits == 0) continue;
    EXPECT_GE(t.Share(), kModelShare) << "model " << m << ": " << t.Within() << " of " << t.Fits;
  }
  if (HasFailure()) PrintMisses(run.Profiles, run.Fits, std::cout);
}

TEST_P(ValidationGuard, NoStoredFitLiesOutsideTheDomainOrBelowTheBestKnownPoint) {
  const SetRun& run = RunOf(GetParam());
  EXPECT_EQ(run.Summary.Overall.OutOfDomain, 0);
  EXPECT_EQ(run.Summary.Overall.Below, 0) << "better points: run felk_validation --record";
  if (HasFailure()) {
    for (const FitComparison& f : run.Fits) {
      if (f.Below || (f.Package.HasResult && !f.PackageDomain.empty())) {
        PrintMisses(run.Profiles, {f}, std::cout);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, ValidationGuard, testing::Values(kTypicalSet, kHardSet, kMmSet),
                         [](const testing::TestParamInfo<const char*>& set) {
                           return std::string(set.param == kTypicalSet ? "Typical"
                                              : set.param == kHardSet  ? "HardCases"
                                                                        : "MichaelisMenten");
                         });

}  // namespace
}  // namespace felk::validation
