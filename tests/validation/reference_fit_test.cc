// The reference fitter checked on its own and against the engine: the same objective, optima
// found from exact data without help, and agreement with the batch computation where the
// package is known to reach the optimum (model 1).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "engine/fit_workspace.h"
#include "engine/objective.h"
#include "tests/validation/comparison.h"
#include "tests/validation/reference_fit.h"
#include "tests/validation/reference_least_squares.h"
#include "tests/validation/temporary_folder.h"
#include "tests/validation/validation_set.h"

namespace felk::validation {
namespace {

// The engine sums in single precision; residuals of several per cent keep its error far below.
constexpr double kSingleSum = 1e-4;
// Agreement of a double optimum with one the package stores in single precision.
constexpr double kStoredOptimum = 1e-4;

const std::vector<Profile>& Set() {
  static const std::vector<Profile> profiles = [] {
    std::vector<Profile> p;
    std::string error;
    EXPECT_TRUE(LoadValidationSet(DefaultValidationSetPath(), p, error)) << error;
    return p;
  }();
  return profiles;
}

ParamVector TruthOf(const Profile& p) {
  ParamVector v{};
  std::copy(p.TrueParams.begin(), p.TrueParams.end(), v.begin());
  return v;
}

// The profile with its concentrations replaced by the exact curve of its true parameters,
// rounded to single precision as the data file would keep them.
Profile WithExactData(Profile p) {
  const ReferenceProblem problem = ProblemOf(p, 0);
  for (std::size_t i = 0; i < p.Times.size(); ++i) {
    double c = 0;
    EXPECT_TRUE(ReferenceCurve(problem, TruthOf(p), p.Times[i], c));
    p.Concentrations[i] = static_cast<float>(c);
  }
  return p;
}

const Profile& FirstOfModel(int model) {
  for (const Profile& p : Set()) {
    if (p.ModelNo == model) return p;
  }
  ADD_FAILURE() << "no profile of model " << model;
  return Set().front();
}

double EngineWss(const Profile& p, int weight_code, const ParamVector& params) {
  FitWorkspace ws;
  ws.ModelNo = p.ModelNo;
  ws.RouteCode = p.RouteCode;
  ws.InfusionTime = p.InfusionTime;
  ws.PairCount = static_cast<int>(p.Times.size());
  for (std::size_t k = 0; k < p.Times.size(); ++k) {
    ws.Times[k + 1] = p.Times[k];
    ws.Concentrations[k + 1] = p.Concentrations[k];
  }
  for (std::size_t k = 0; k < 6; ++k) ws.Params[k + 1] = static_cast<float>(params[k]);
  ws.WeightCode = weight_code;
  SetWeights(ws);
  WeightedSumOfSquares(ws);
  return ws.Wss;
}

ParamVector AsSingle(ParamVector p) {
  for (double& v : p) v = static_cast<float>(v);
  return p;
}

TEST(ValidationSet, HoldsThePharmacokineticDesigns) {
  ASSERT_GE(Set().size(), 300u);
  std::array<int, 10> per_model{};
  for (const Profile& p : Set()) {
    ++per_model[static_cast<std::size_t>(p.ModelNo)];
    int positive = 0;
    for (float c : p.Concentrations) positive += c > 0 ? 1 : 0;
    EXPECT_GE(positive, 8) << "profile " << p.Id;
    EXPECT_LE(p.Times.size(), 16u + 1) << "profile " << p.Id;  // a pre-dose sample may lead
    EXPECT_GE(p.Times.back(), 8) << "profile " << p.Id;
    EXPECT_LE(p.Times.back(), 48) << "profile " << p.Id;
    EXPECT_TRUE(std::is_sorted(p.Times.begin(), p.Times.end())) << "profile " << p.Id;
    EXPECT_GE(p.NoiseCv, 0.05);
    EXPECT_LE(p.NoiseCv, 0.20);
  }
  for (int m = 1; m <= 9; ++m) EXPECT_GE(per_model[static_cast<std::size_t>(m)], 30) << m;
}

TEST(ValidationSet, AMalformedLineIsNamed) {
  const TemporaryFolder folder;
  std::ofstream("set.csv") << "# comment\nid,model\n1,1,0,25,0,0.1,1,1,0,0,0,0,1 2,1\n";
  std::vector<Profile> profiles;
  std::string error;
  EXPECT_FALSE(LoadValidationSet("set.csv", profiles, error));
  EXPECT_EQ(error, "set.csv line 3: not a profile");
}

// The reference must minimise exactly what the package minimises: the same curves, clipping,
// infusion phases and weights (weight 1 at a concentration of 0). Checked at the true
// parameters and with the sign of A turned, where the clipped curve is 0 everywhere.
TEST(ReferenceObjective, EqualsTheEngineOnEveryProfileAndWeight) {
  for (const Profile& p : Set()) {
    for (int w = 0; w < 3; ++w) {
      ParamVector params = AsSingle(TruthOf(p));
      for (int flip = 0; flip < 2; ++flip, params[0] = -params[0]) {
        const double reference = ReferenceWss(ProblemOf(p, w), params);
        const double engine = EngineWss(p, w, params);
        EXPECT_NEAR(reference, engine, kSingleSum * engine)
            << "profile " << p.Id << " weight " << w << (flip ? " with -A" : "");
      }
    }
  }
}

// An attained optimum of the reference is a value the engine computes at the same point, also
// with the parameters in single precision. (Where a rate ran away, huge coefficients cancel
// and single precision cannot hold them.)
TEST(ReferenceFit, ItsAttainedOptimumIsTheEnginesWssThere) {
  int checked = 0;
  for (std::size_t k = 0; k < Set().size(); k += 18) {
    const Profile& p = Set()[k];
    for (int w = 0; w < 3; ++w) {
      const ReferenceFit fit = FitReference(ProblemOf(p, w), nullptr);
      if (!fit.Attained) continue;
      ++checked;
      const ParamVector at = AsSingle(fit.Params);
      EXPECT_NEAR(EngineWss(p, w, at), ReferenceWss(ProblemOf(p, w), at), kSingleSum * fit.Wss)
          << "profile " << p.Id << " weight " << w;
      EXPECT_NEAR(ReferenceWss(ProblemOf(p, w), at), fit.Wss, kStoredOptimum * fit.Wss)
          << "profile " << p.Id << " weight " << w;
    }
  }
  EXPECT_GT(checked, 30);
}

TEST(ReferenceFit, ExactDataOfEveryModelGiveTheOptimumWithoutHelp) {
  for (int model = 1; model <= 9; ++model) {
    const Profile p = WithExactData(FirstOfModel(model));
    for (int w : {0, 2}) {
      const ReferenceProblem problem = ProblemOf(p, w);
      const ReferenceFit fit = FitReference(problem, nullptr);
      const double at_truth = ReferenceWss(problem, TruthOf(p));
      double scale = 0;
      for (double v : ReferenceWeights(problem)) scale += v;
      EXPECT_LE(fit.Wss, at_truth + 1e-14 * scale) << "model " << model << " weight " << w;
      EXPECT_TRUE(fit.Attained) << "model " << model << " weight " << w << ": " << fit.Verdict;
      for (double t : p.Times) {
        double fitted = 0, exact = 0;
        ASSERT_TRUE(ReferenceCurve(problem, fit.Params, t, fitted));
        ASSERT_TRUE(ReferenceCurve(problem, TruthOf(p), t, exact));
        EXPECT_NEAR(fitted, exact, 1e-4 * exact + 1e-9) << "model " << model << " at t " << t;
      }
    }
  }
}

// Model 1 is the case the batch computation solves: its stored optimum and the reference's
// must agree, on exact and on noisy data, parameters included.
TEST(ReferenceFit, AgreesWithTheBatchComputationOnModelOne) {
  std::vector<Profile> cases;
  for (const Profile& p : Set()) {
    if (p.ModelNo == 1 && cases.size() < 8) {
      cases.push_back(cases.size() % 2 == 0 ? WithExactData(p) : p);
    }
  }
  std::vector<PackageFits> package;
  std::string error;
  ASSERT_TRUE(FitWithBatchComputation(cases, package, error)) << error;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    for (int w = 0; w < 3; ++w) {
      const ReferenceProblem problem = ProblemOf(cases[k], w);
      const ReferenceFit reference = FitReference(problem, nullptr);
      const PackageFit& fit = package[k][static_cast<std::size_t>(w)];
      ASSERT_TRUE(fit.HasResult) << "profile " << cases[k].Id;
      const bool exact = k % 2 == 0;
      if (!exact) {
        EXPECT_NEAR(fit.Wss, reference.Wss, kStoredOptimum * reference.Wss)
            << "profile " << cases[k].Id << " weight " << w;
      }
      for (std::size_t j = 0; j < 2; ++j) {
        EXPECT_NEAR(fit.Params[j], reference.Params[j], 1e-3 * std::abs(reference.Params[j]))
            << "profile " << cases[k].Id << " weight " << w << " P" << j + 1;
      }
    }
  }
}

TEST(ReferenceFit, JudgesTheModelsDomain) {
  const ReferenceProblem iv = ProblemOf(FirstOfModel(2), 0);
  ReferenceProblem oral = ProblemOf(FirstOfModel(9), 0);
  ReferenceProblem lagged = ProblemOf(FirstOfModel(6), 0);
  const double t1 = iv.Times.front();
  struct Case {
    const ReferenceProblem* problem;
    ParamVector params;
    const char* verdict;
  };
  const Case cases[] = {
      {&iv, {5, 1, 2, 0.1}, ""},
      {&iv, {5, 1, 2, 1.005}, "two rate constants within 1 %"},
      {&iv, {5, 101 / t1, 2, 0.1}, "a rate above 100 / t(1)"},
      {&iv, {5, 1, -2, 0.1}, "a coefficient not above 0"},
      {&iv, {5, 1, 2, -0.1}, "a rate constant is not positive"},
      {&lagged, {5, 0.1, 1, -0.05}, "a negative lag time"},
      {&lagged, {5, 0.1, 1, 0.05}, ""},
      {&lagged, {-5, 0.1, 1, 0.05}, "the curve is negative after the lag"},
      // Absorption between the two phases: A is negative, the curve still positive.
      {&oral, {-1, 2, 3, 0.1, 0.5}, ""},
      {&oral, {4, 2, -3, 0.1, 0.5}, "the terminal coefficient is not above 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JudgeReferencePoint(*c.problem, c.params), c.verdict)
        << c.params[0] << " " << c.params[1] << " " << c.params[2] << " " << c.params[3];
  }
}

TEST(ReferenceLeastSquares, SolvesAndRefusesDependentColumns) {
  // y = 1 + 2x at x = 0, 1, 2, 3, plus 0.5 at the last point.
  std::vector<double> a = {1, 0, 1, 1, 1, 2, 1, 3}, b = {1, 3, 5, 7.5};
  std::vector<double> c;
  double ss = 0;
  ASSERT_TRUE(LinearLeastSquares(a, 4, 2, b, c, ss));
  EXPECT_NEAR(c[0], 0.9, 1e-12);
  EXPECT_NEAR(c[1], 2.15, 1e-12);
  EXPECT_NEAR(ss, 0.075, 1e-12);
  std::vector<double> twice = {1, 2, 1, 2, 1, 2}, y = {1, 2, 3};
  EXPECT_FALSE(LinearLeastSquares(twice, 3, 2, y, c, ss));
}

}  // namespace
}  // namespace felk::validation
