// The records of best known points and the Michaelis-Menten reference checked against a fresh
// computation: every recorded point lies inside its model's domain with the Wss written, no
// fit of a set lacks one, and neither the reference nor its cross-check, run again on a sample,
// finds a point below the record. The integrators meet the closed forms of the linear limit.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/validation/comparison.h"
#include "tests/validation/cross_check.h"
#include "tests/validation/mm_reference.h"

namespace felk::validation {
namespace {

// A recomputed point may differ from the written one by the round trip of its digits only.
constexpr double kSameWss = 1e-9;
// A fresh method may end this far above the record without having found a better point.
constexpr double kNotBelow = 1e-6;

struct LoadedSet {
  std::vector<Profile> Profiles;
  KnownPoints Known;
};

LoadedSet Load(const char* file_name) {
  LoadedSet s;
  std::string error;
  const std::string path = ValidationSetPath(file_name);
  EXPECT_TRUE(LoadValidationSet(path, s.Profiles, error)) << error;
  EXPECT_TRUE(LoadKnownPoints(KnownPointsPath(path), s.Known, error)) << error;
  return s;
}

TEST(KnownPoints, EveryFitHasAnInDomainPointWithTheWssWritten) {
  for (const char* set : {kTypicalSet, kHardSet, kMmSet, kHeldOutSet}) {
    const LoadedSet s = Load(set);
    for (const Profile& p : s.Profiles) {
      for (int w = 0; w < 3; ++w) {
        const auto k = s.Known.find({p.Id, w});
        ASSERT_NE(k, s.Known.end()) << set << " profile " << p.Id << " weight " << w;
        const ReferenceProblem problem = ProblemOf(p, w);
        EXPECT_EQ(JudgeDomain(problem, k->second.Params), "") << set << " profile " << p.Id;
        EXPECT_NEAR(WssAt(problem, k->second.Params), k->second.Wss, kSameWss * k->second.Wss)
            << set << " profile " << p.Id << " weight " << w;
      }
    }
  }
}

TEST(KnownPoints, NeitherMethodRunAgainBeatsTheRecord) {
  struct Sample {
    const char* set;
    std::size_t every;  // every n-th fit of the set (Michaelis-Menten: one profile per model)
  };
  for (const Sample& sample : {Sample{kTypicalSet, 97}, Sample{kHardSet, 89}, Sample{kMmSet, 72}}) {
    const LoadedSet s = Load(sample.set);
    for (std::size_t n = 0; n < 3 * s.Profiles.size(); n += sample.every) {
      const Profile& p = s.Profiles[n / 3];
      const int w = static_cast<int>(n % 3);
      const ReferenceProblem problem = ProblemOf(p, w);
      const double recorded = s.Known.at({p.Id, w}).Wss;
      const bool mm = p.ModelNo >= 10;
      const ReferenceFit reference = mm ? FitMmReference(problem) : FitReference(problem, nullptr);
      const ReferenceFit cross = mm ? CrossCheckMm(problem, static_cast<unsigned>(n))
                                    : CrossCheckLinear(problem, static_cast<unsigned>(n));
      for (const ReferenceFit* fit : {&reference, &cross}) {
        if (!fit->InDomain) continue;
        EXPECT_GE(fit->Wss, recorded * (1 - kNotBelow))
            << sample.set << " profile " << p.Id << " weight " << w
            << (fit == &reference ? ": the reference" : ": the cross-check")
            << " found a better point; run felk_validation --record";
      }
      EXPECT_TRUE(reference.InDomain) << sample.set << " profile " << p.Id;
    }
  }
}

TEST(MmReference, BothIntegratorsMeetTheLinearLimit) {
  // With Km far above every concentration elimination is first order at k = Vm / Km.
  const double k = 0.3, ka = 1.7, v = 20, dose = 100, tinf = 1.5, km = 1e9;
  const ParamVector p = {k * km, km, v, ka};
  for (int route = 0; route <= 2; ++route) {
    ReferenceProblem problem;
    problem.ModelNo = 10 + route;
    problem.RouteCode = route;
    problem.Dose = dose;
    problem.InfusionTime = route == 1 ? tinf : 0;
    problem.Times = {0.25, 1, 1.5, 2, 6, 24};
    problem.Concentrations.assign(problem.Times.size(), 1);
    for (MmIntegrator integrator : {MmIntegrator::Adaptive, MmIntegrator::FixedStep}) {
      std::vector<double> c;
      ASSERT_TRUE(MmCurve(problem, p, integrator, c));
      for (std::size_t i = 0; i < c.size(); ++i) {
        const double t = problem.Times[i];
        double exact = 0;
        if (route == 0) {
          exact = dose / v * std::exp(-k * t);
        } else if (route == 1) {
          const double plateau = dose / (tinf * v * k);
          exact = t <= tinf ? plateau * (1 - std::exp(-k * t))
                            : plateau * (std::exp(-k * (t - tinf)) - std::exp(-k * t));
        } else {
          exact = ka * dose / (v * (ka - k)) * (std::exp(-k * t) - std::exp(-ka * t));
        }
        EXPECT_NEAR(c[i], exact, 1e-7 * exact) << "route " << route << " t " << t;
      }
    }
  }
}

TEST(Domain, EveryRateAboveZeroAndNoNegativeLag) {
  struct Case {
    int model;
    ParamVector params;
    const char* verdict;
  };
  const Case cases[] = {
      {3, {1, 2, 1, 0.5, 1, 0.1}, ""},
      {3, {1, 2, 1, 0.5, 1, -0.01}, "a rate constant is not above 0"},
      {9, {-1, 2, 3, 0, 0.5}, "a rate constant is not above 0"},
      {6, {5, 0.1, 1, 0}, ""},
      {6, {5, 0.1, 1, -1e-6}, "a negative lag time"},
      {2, {5, NAN, 1, 0.1}, "a parameter is not finite"},
      {10, {1, 2, 10}, ""},
      {11, {1, -2, 10}, "a parameter is not above 0"},
      {12, {1, 2, 10, 0}, "a parameter is not above 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(JudgeDomain(c.model, c.params), c.verdict) << c.model;

  // No drug before the lag: a formula above 0 at a sample before it (here 5 (e^(-t) - e^(-0.1 t))
  // at t < lag) lies outside, though every rate is above 0 and the lag too.
  std::vector<Profile> set;
  std::string error;
  ASSERT_TRUE(LoadValidationSet(ValidationSetPath(kTypicalSet), set, error)) << error;
  for (const Profile& p : set) {
    if (p.ModelNo != 6 || p.Times.size() < 3) continue;
    const ReferenceProblem problem = ProblemOf(p, 0);
    const double lag = problem.Times[2];
    EXPECT_EQ(JudgeDomain(problem, {5, 1, 0.1, lag}), "the curve is above 0 before the lag");
    EXPECT_EQ(JudgeDomain(problem, {5, 0.1, 1, lag}), "");
    break;
  }
}

}  // namespace
}  // namespace felk::validation

namespace felk::validation {
namespace {

const Profile& FirstOf(const std::vector<Profile>& set, int model) {
  for (const Profile& p : set) {
    if (p.ModelNo == model) return p;
  }
  ADD_FAILURE() << "no profile of model " << model;
  return set.front();
}

PackageFit Stored(int model, const ParamVector& p) {
  PackageFit fit;
  fit.HasResult = true;
  fit.ModelNo = model;
  for (std::size_t k = 0; k < 6; ++k) fit.Params[k] = static_cast<float>(p[k]);
  return fit;
}

TEST(Counting, OnlyInDomainPointsWithinTheirMarginCount) {
  const LoadedSet s = Load(kTypicalSet);
  const Profile& iv = FirstOf(s.Profiles, 2);
  const Profile& lagged = FirstOf(s.Profiles, 6);
  const ReferenceFit best_iv = FitReference(ProblemOf(iv, 0), nullptr);
  const ReferenceFit best_lagged = FitReference(ProblemOf(lagged, 0), nullptr);
  ASSERT_TRUE(best_iv.Attained);
  ASSERT_TRUE(best_lagged.InDomain);
  ParamVector negative = best_iv.Params;
  negative[3] = -std::abs(negative[3]);  // the slower rate below 0
  struct Case {
    const char* what;
    const Profile* profile;
    const ReferenceFit* best;
    bool attained;
    PackageFit stored;
    double wss_factor;  // the best known Wss is the reference's times this
    bool within, below, outside;
  };
  ParamVector without_lag = best_lagged.Params;
  without_lag[3] = 0;
  for (double& v : without_lag) v = static_cast<float>(v);  // as stored
  const Case cases[] = {
      {"the optimum itself", &iv, &best_iv, true, Stored(2, best_iv.Params), 1, true, false, false},
      // A point below the best known one outside the domain is a failure, not a success.
      {"a negative rate below it", &iv, &best_iv, true, Stored(2, negative), 1e9, false, false,
       true},
      {"an in-domain point below it", &iv, &best_iv, true, Stored(2, best_iv.Params), 1.01, true,
       true, false},
      {"0.5 % above an attained optimum", &iv, &best_iv, true, Stored(2, best_iv.Params), 1 / 1.005,
       false, false, false},
      {"0.5 % above a limit", &iv, &best_iv, false, Stored(2, best_iv.Params), 1 / 1.005, true,
       false, false},
      {"the model without lag, taken at lag 0", &lagged, &best_lagged, true, Stored(7, without_lag),
       0, true, false, false},
  };
  for (const Case& c : cases) {
    FitComparison f;
    f.Package = c.stored;
    f.Attained = c.attained;
    const ReferenceProblem problem = ProblemOf(*c.profile, 0);
    f.BestWss =
        c.wss_factor > 0 ? c.best->Wss * c.wss_factor : WssAt(problem, without_lag) * (1 + 1e-9);
    JudgePackageFit(*c.profile, f);
    EXPECT_EQ(f.Within, c.within) << c.what;
    EXPECT_EQ(f.Below, c.below) << c.what;
    EXPECT_EQ(!f.PackageDomain.empty(), c.outside) << c.what << ": " << f.PackageDomain;
  }
}

}  // namespace
}  // namespace felk::validation
