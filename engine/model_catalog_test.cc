/*
 * Checks the model catalog against the closed forms, so that a row cannot disagree with the
 * formula its number selects. Plausible parameters are built from each row's roles and put through
 * the unclipped curve and its gradient, which tests arity, linear coefficients, nesting and lag
 * partners numerically. The Michaelis-Menten rows have no closed form here, so only their counts,
 * names and routes are compared.
 */
#include "engine/model_catalog.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/model_formulas.h"
#include "engine/models.h"

namespace felk {
namespace {

using Params = std::array<double, kMaxModelParams + 2>;
// Lies between the sampling times 1 and 2, so models 4 and 5 are tested both during and after the
// infusion.
constexpr double kInfusionTime = 1.5;
constexpr double kUnset = -12345.0;  // a derivative slot no formula has written
const std::vector<double> kTimes = {0.25, 0.5, 1, 2, 3, 5, 8, 12, 24};

// Parameters every linear model takes: rates apart, a lag time inside the sampling times.
Params PlausibleParams(const ModelRow& row) {
  // Slot 0 stays unused because parameters count from 1. For model 8 the result is A = 10, alpha =
  // 0.2, B = 4, beta = 0.74, Ka = 2.738 and lag 0.2, just below the first sampling time 0.25.
  Params p{};
  double coefficient = 10, rate = 0.2;
  for (int j = 1; j <= row.ParamCount; ++j) {
    switch (row.Params[static_cast<std::size_t>(j - 1)].Role) {
      case ParamRole::Coefficient:
        p[j] = coefficient;
        coefficient *= 0.4;
        break;
      case ParamRole::Rate:
        p[j] = rate;
        rate *= 3.7;
        break;
      case ParamRole::LagTime: p[j] = 0.2; break;
      default: p[j] = 1; break;
    }
  }
  return p;
}

// Unclipped, because clipping negative values would break the linearity and hide differences
// between curves.
double Curve(int model, const Params& p, double t) {
  return formulas::UnclippedConcentration<double>(model, p, t, kInfusionTime);
}

TEST(ModelCatalogTest, RowsAreNumberedAndNamed) {
  for (std::size_t i = 0; i < kModelCatalog.size(); ++i) {
    const ModelRow& row = kModelCatalog[i];
    EXPECT_EQ(row.Number, static_cast<int>(i) + 1);
    // Compares addresses: the lookup must return the catalog's own row, not an equal one.
    EXPECT_EQ(FindModel(row.Number), &row);
    EXPECT_FALSE(row.Name.empty());
    EXPECT_TRUE(row.Name.front() != ' ' && row.Name.back() != ' ') << row.Number;
    for (int j = 1; j <= row.ParamCount; ++j)
      EXPECT_FALSE(row.Params[static_cast<std::size_t>(j - 1)].Label.empty()) << row.Number;
    // Unused slots are value-initialized, so a label here means ParamCount is too small for the
    // row.
    for (int j = row.ParamCount + 1; j <= kMaxModelParams; ++j)
      EXPECT_TRUE(row.Params[static_cast<std::size_t>(j - 1)].Label.empty()) << row.Number;
  }
  EXPECT_EQ(FindModel(0), nullptr);
  EXPECT_EQ(FindModel(13), nullptr);
  EXPECT_EQ(PlainModelName(13), "");
}

// The parameter count is the arity of the closed form: the gradient writes exactly the first
// ParamCount slots, the curve moves with each of them, and the coefficients are the parameters
// the curve is linear in.
TEST(ModelCatalogTest, ParamCountIsTheArityOfTheClosedForm) {
  for (const ModelRow& row : kModelCatalog) {
    EXPECT_EQ(ModelParamCount(row.Number, row.Route), row.ParamCount) << row.Number;
    EXPECT_EQ(CompartmentCount(row.Number), row.Compartments) << row.Number;
    if (row.Kind != Kinetics::Linear) continue;
    const Params p = PlausibleParams(row);
    for (double t : kTimes) {
      Params d;
      d.fill(kUnset);
      formulas::UnclippedGradient<double>(row.Number, p, t, kInfusionTime, d);
      for (int j = 1; j <= row.ParamCount; ++j) EXPECT_NE(d[j], kUnset) << row.Number << " " << j;
      // Params has two slots more than the largest model needs, so even models 3 and 8 leave slot
      // 7 to catch a write past the end.
      for (int j = row.ParamCount + 1; j < static_cast<int>(d.size()); ++j)
        EXPECT_EQ(d[j], kUnset) << row.Number << " " << j;
      // A curve linear in its coefficients equals the sum of each coefficient times its
      // derivative; a wrongly assigned role breaks the equality.
      double linear_part = 0;
      for (int j = 1; j <= row.ParamCount; ++j) {
        if (row.Params[static_cast<std::size_t>(j - 1)].Role == ParamRole::Coefficient)
          linear_part += p[j] * d[j];
      }
      EXPECT_NEAR(linear_part, Curve(row.Number, p, t), 1e-9) << row.Number << " at " << t;
    }
    for (int j = 1; j <= row.ParamCount; ++j) {
      Params moved = p;
      moved[j] *= 1.5;
      // Summed over all times, since a parameter may hardly move the curve at a single one.
      double change = 0;
      for (double t : kTimes)
        change += std::abs(Curve(row.Number, moved, t) - Curve(row.Number, p, t));
      EXPECT_GT(change, 1e-6) << "model " << row.Number << " ignores parameter " << j;
    }
  }
}

// A nested model is its larger model with one (coefficient, rate) pair at NestedTermAt whose
// coefficient is 0; a model without its lag time is the lagged model at lag 0.
TEST(ModelCatalogTest, NestedModelsGiveTheSameCurveAtTheNestingPoint) {
  int nestings = 0;
  for (const ModelRow& row : kModelCatalog) {
    if (row.Nested != kNoModel) {
      const ModelRow& small = *FindModel(row.Nested);
      EXPECT_EQ(small.Route, row.Route);
      EXPECT_EQ(small.Compartments, row.Compartments - 1) << row.Number;
      EXPECT_EQ(small.ParamCount, row.ParamCount - 2) << row.Number;
      const Params ps = PlausibleParams(small);
      Params pl{};
      // k steps through the small model's parameters while j skips the extra pair. For 8 > 6 the
      // pair sits at 3, so (10, 0.2, 0.74, 0.2) becomes (10, 0.2, 0, 0.9, 0.74, 0.2). The rate 0.9
      // is arbitrary, as its coefficient is 0.
      for (int j = 1, k = 1; j <= row.ParamCount; ++j) {
        if (j == row.NestedTermAt)
          pl[j] = 0;
        else if (j == row.NestedTermAt + 1)
          pl[j] = 0.9;
        else
          pl[j] = ps[k++];
      }
      for (double t : kTimes)
        EXPECT_NEAR(Curve(row.Number, pl, t), Curve(small.Number, ps, t), 1e-12) << row.Number;
      ++nestings;
    }
    if (row.WithoutLag != kNoModel) {
      const ModelRow& free = *FindModel(row.WithoutLag);
      EXPECT_EQ(free.ParamCount, row.ParamCount - 1);
      EXPECT_EQ(row.Params[static_cast<std::size_t>(row.ParamCount - 1)].Role, ParamRole::LagTime);
      EXPECT_EQ(WithLagOf(free.Number), row.Number);
      Params p = PlausibleParams(free);
      // The lag is the last parameter, one past those the lag-free model reads, so the same array
      // serves both curves.
      p[row.ParamCount] = 0;
      for (double t : kTimes)
        EXPECT_NEAR(Curve(row.Number, p, t), Curve(free.Number, p, t), 1e-12) << row.Number;
      ++nestings;
    }
  }
  // Without this count, a row that lost its Nested or WithoutLag link would skip its checks
  // unnoticed.
  EXPECT_EQ(nestings, 7);  // 2>1, 3>2, 5>4, 8>6, 9>7 and the lag partners 6>7, 8>9
}

// The automatic lists omit 7 and 9, reached through 6 and 8, and the Michaelis-Menten models.
// Route 3 stands for an unknown route, and numbers 0 and 13 must fit none.
TEST(ModelCatalogTest, RoutesTakeTheirModels) {
  struct Case {
    int route;
    std::vector<int> models, automatic;
    int michaelis_menten;
  };
  const Case cases[] = {
      {kIntravenous, {1, 2, 3, 10}, {1, 2, 3}, 10},
      {kInfusion, {4, 5, 11}, {4, 5}, 11},
      {kExtravascular, {6, 7, 8, 9, 12}, {6, 8}, 12},
      {3, {}, {}, kNoModel},
  };
  for (const Case& c : cases) {
    std::vector<int> taken;
    for (int m = 0; m <= 13; ++m)
      if (FitsRoute(m, c.route)) taken.push_back(m);
    EXPECT_EQ(taken, c.models) << "route " << c.route;
    const RouteModels linear = LinearModelsOfRoute(c.route);
    EXPECT_EQ(std::vector<int>(linear.Models.begin(), linear.Models.begin() + linear.Count),
              c.automatic);
    EXPECT_EQ(MichaelisMentenModelOfRoute(c.route), c.michaelis_menten);
  }
}

}  // namespace
}  // namespace felk
