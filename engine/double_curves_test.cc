#include "engine/double_curves.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "engine/double_finish.h"
#include "engine/model_catalog.h"
#include "engine/model_domain.h"
#include "engine/model_formulas.h"
#include "engine/models.h"

namespace felk {
namespace {

// The same double, bit for bit (so -0 differs from 0).
::testing::AssertionResult SameBits(double a, double b) {
  if (std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " vs " << b;
}

// Every value of the compile-time curves against the closed forms they stand for, on random
// points: rates spread over decades, coefficients of either sign, times before and after the
// lag time and the end of the infusion.
template <int Model>
void CompareWithFormulas() {
  std::mt19937_64 random(20270102 + Model);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int trial = 0; trial < 2000; ++trial) {
    DoubleParams p{};
    for (int j = 1; j <= double_curves::ParamCountOf(Model); ++j)
      p[j] = (unit(random) < 0.2 ? -1 : 1) * std::exp(12 * unit(random) - 6);
    for (int j : double_curves::RatesOf<Model>()) p[j] = std::fabs(p[j]);
    constexpr int lag = double_curves::LagOf<Model>();
    if (lag != 0) p[lag] = 3 * unit(random);
    const double t = 40 * unit(random) * unit(random);
    const double infusion = 4 * unit(random);
    SCOPED_TRACE(::testing::Message() << "model " << Model << " trial " << trial << " t " << t);

    double_curves::PointTerms<Model> terms;
    double_curves::Terms<Model>(p, t, infusion, terms);
    DoubleParams expected{}, got{};
    formulas::UnclippedGradient<double>(Model, p, t, infusion, expected);
    double_curves::Gradient<Model>(p, infusion, terms, got);
    for (int j = 1; j <= double_curves::ParamCountOf(Model); ++j)
      EXPECT_TRUE(SameBits(got[j], expected[j])) << "d" << j;
    EXPECT_TRUE(SameBits(double_curves::Value<Model>(p, infusion, terms),
                         formulas::ConcentrationFromGradient<double>(Model, p, expected)));
    if constexpr (double_curves::HasLag(Model)) {
      EXPECT_TRUE(SameBits(double_curves::LagRuleValue<Model>(p, terms),
                           formulas::UnclippedConcentration<double>(Model, p, t, infusion)));
    }
  }
}

TEST(DoubleCurves, SameBitsAsTheClosedForms) {
  CompareWithFormulas<1>();
  CompareWithFormulas<2>();
  CompareWithFormulas<3>();
  CompareWithFormulas<4>();
  CompareWithFormulas<5>();
  CompareWithFormulas<6>();
  CompareWithFormulas<7>();
  CompareWithFormulas<8>();
  CompareWithFormulas<9>();
}

// The compile-time exponent guard gives the fitters' verdict: on random parameters and times,
// and on exponents at the limit of -30 and a float step to either side of it.
template <int Model>
void CompareExponentGuard() {
  SCOPED_TRACE(::testing::Message() << "model " << Model);
  const ModelRow& row = *FindModel(Model);
  std::mt19937_64 random(20270103 + Model);
  std::uniform_real_distribution<double> unit(0, 1);
  int overflowing = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    DoubleParams p{};
    for (int j = 1; j <= double_curves::ParamCountOf(Model); ++j)
      p[j] = (unit(random) < 0.2 ? -1 : 1) * std::exp(14 * unit(random) - 7);
    constexpr int lag = double_curves::LagOf<Model>();
    if (lag != 0) p[lag] = 3 * unit(random);
    const float first = static_cast<float>(unit(random)),
                last = first + static_cast<float>(48 * unit(random));
    if (trial % 4 == 0) {
      // A rate whose exponent lands at -30 (or next to it) in float.
      const float t = lag != 0 ? first - static_cast<float>(p[lag]) : last;
      const int j =
          double_curves::RatesOf<Model>()[trial / 4 % double_curves::RatesOf<Model>().size()];
      float rate = -30.0f / t;
      if (trial % 12 == 4) rate = std::nextafter(rate, 0.0f);
      if (trial % 12 == 8) rate = std::nextafter(rate, 1e30f);
      p[j] = rate;
    }
    const bool expected = ExponentOverflows(row, first, last, ToFloatParams(p));
    overflowing += expected;
    EXPECT_EQ(double_curves::ExponentOverflows<Model>(p, first, last), expected)
        << "trial " << trial;
  }
  EXPECT_GT(overflowing, 0);
}

TEST(DoubleCurves, ExponentGuardIsTheFitters) {
  CompareExponentGuard<1>();
  CompareExponentGuard<2>();
  CompareExponentGuard<3>();
  CompareExponentGuard<4>();
  CompareExponentGuard<5>();
  CompareExponentGuard<6>();
  CompareExponentGuard<7>();
  CompareExponentGuard<8>();
  CompareExponentGuard<9>();
}

// The compile-time shape of each model is the catalog's.
template <int Model>
void CompareWithCatalog() {
  SCOPED_TRACE(::testing::Message() << "model " << Model);
  const ModelRow& row = *FindModel(Model);
  EXPECT_EQ(double_curves::ParamCountOf(Model), row.ParamCount);
  EXPECT_EQ(double_curves::TermCountOf<Model>(), row.Compartments);
  EXPECT_EQ(double_curves::LagOf<Model>(), LagIndex(Model));
  const auto rates = double_curves::RatesOf<Model>();
  const std::span<const int> catalog = RateIndices(Model);
  ASSERT_EQ(rates.size(), catalog.size());
  for (std::size_t k = 0; k < rates.size(); ++k) EXPECT_EQ(rates[k], catalog[k]);
}

TEST(DoubleCurves, ShapesAreTheCatalogs) {
  CompareWithCatalog<1>();
  CompareWithCatalog<2>();
  CompareWithCatalog<3>();
  CompareWithCatalog<4>();
  CompareWithCatalog<5>();
  CompareWithCatalog<6>();
  CompareWithCatalog<7>();
  CompareWithCatalog<8>();
  CompareWithCatalog<9>();
}

}  // namespace
}  // namespace felk
