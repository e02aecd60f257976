#include "pk/parameter_sheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pk/peak_search.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

const UnitStrings kUnits = DeriveUnits("h", "ug/ml", "mg");
const float kLn2 = std::log(2.0f);

ResultsRecord Record(int model, std::vector<float> params) {
  ResultsRecord rec;
  rec.ModelNo = model;
  rec.ParamCount = static_cast<int>(params.size());
  rec.AlgorithmCode = kAlgorithmMarquardt;
  for (std::size_t k = 0; k < params.size(); ++k) rec.Params[k] = params[k];
  return rec;
}

CtRecord Data(float dose, float infusion = 0) {
  CtRecord d;
  d.Dose = dose;
  d.InfusionTime = infusion;
  d.PairCount = 8;
  const float times[8] = {0.5f, 1, 2, 3, 4, 6, 8, 12};
  for (int i = 0; i < 8; ++i) d.Times[i] = times[i];
  return d;
}

// The secondary values as the free number format shows them, without their blanks.
std::vector<std::string> Shown(const ParameterSheet& sheet) {
  std::vector<std::string> texts;
  for (int k = 1; k <= sheet.SecondaryCount; ++k) {
    texts.push_back(sheet.SecondaryDefined[k] ? FileNumber(sheet.SecondaryValue[k]) : "-");
  }
  return texts;
}

TEST(DeriveUnitsTest, BuildsTheDerivedUnits) {
  const UnitStrings u = DeriveUnits("h", "ug/ml", "mg");
  EXPECT_EQ(u.RateUnit, "1/h");
  EXPECT_EQ(u.AucUnit, "(ug/ml)*h");
  EXPECT_EQ(u.VolumeUnit, "(mg)/(ug/ml)");
  EXPECT_EQ(u.ClearanceUnit, "mg/h/(ug/ml)");
  EXPECT_EQ(DeriveUnits("h", "nmol/ml", "mg").ConcUnit6, "nmol/m");
}

TEST(ParameterSheetTest, SecondaryValuesOfTheWorkedExamples) {
  struct Case {
    int model;
    std::vector<float> params;
    float dose;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {1, {10, 0.5f}, 100, {"10", "1.386294", "20", "5"}},
      {2, {8, 2, 2, 0.2f}, 100,
       {"10", ".3465736", "3.465736", ".56", ".7142857", ".9257143", "14", "7.142857"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const ParameterSheet sheet =
        FillParameterSheet(kUnits, Record(c.model, c.params), Data(c.dose), kLn2);
    EXPECT_EQ(Shown(sheet), c.expected);
  }
}

// Worked examples, computed by hand from the textbook relations of each model (for the
// two-compartment models k21 = (A beta + B alpha) / (A + B), k10 = alpha beta / k21,
// k12 = alpha + beta - k21 - k10, AUC as the sum of the coefficients over their exponents,
// CL = Dose / AUC; for the three-compartment model k21 and k31 the roots of
// x^2 - s x + q = 0). The peaks of models 8 and 9 are those of the curve, which the search
// finds on its grid of 0.01.
TEST(ParameterSheetTest, SecondaryParametersOfEveryModelFollowTheirFormulas) {
  struct Case {
    int model;
    std::vector<float> params;
    float dose, infusion;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {1, {10, 0.5f}, 100, 0, {10, 1.386294, 20, 5}},
      {2, {8, 2, 2, 0.2f}, 100, 0,
       {10, 0.3465736, 3.465736, 0.56, 0.7142857, 0.9257143, 14, 7.142857}},
      {3, {20, 5, 8, 1, 2, 0.1f}, 100, 0,
       {3.333333, 0.1386294, 0.6931472, 6.931472, 1.63071, 2.257035, 1.038456, 0.2362982, 0.9375,
        32, 3.125}},
      {4, {10, 0.3f}, 100, 2, {2.310491, 16.66667, 20, 5}},
      {5, {6, 1.5f, 2, 0.15f}, 100, 1,
       {0.4620981, 4.620981, 0.1935484, 1.1625, 0.2939516, 10.75269, 8, 12.5}},
      {6, {10, 0.2f, 1.5f, 0.5f}, 100, 0,
       {0.4620981, 3.465736, 2.049925, 6.356635, 43.33333, 2.307692, 11.53846}},
      {7, {10, 0.2f, 1.5f}, 100, 0,
       {0.4620981, 3.465736, 1.549925, 6.356635, 43.33333, 2.307692, 11.53846}},
      {8, {6, 1.2f, 3, 0.15f, 2.5f, 0.3f}, 100, 0,
       {16.83502, 0.5776227, 4.620981, 0.6484848, 0.2775701, 0.4239451, 21.4, 4.672897, 1.075007,
        3.741507, 0.2772589}},
      {9, {6, 1.2f, 3, 0.15f, 2.5f}, 100, 0,
       {16.83502, 0.5776227, 4.620981, 0.6484848, 0.2775701, 0.4239451, 21.4, 4.672897, 0.7750069,
        3.741507, 0.2772589}},
      {10, {5, 2, 10}, 100, 0, {}},
      {11, {5, 2, 10}, 100, 1, {}},
      {12, {5, 2, 10, 1}, 100, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model));
    const ParameterSheet sheet =
        FillParameterSheet(kUnits, Record(c.model, c.params), Data(c.dose, c.infusion), kLn2);
    ASSERT_EQ(sheet.SecondaryCount, static_cast<int>(c.expected.size()));
    for (int k = 1; k <= sheet.SecondaryCount; ++k) {
      const double want = c.expected[static_cast<std::size_t>(k - 1)];
      // The peak time of models 8 and 9 is found on the search's grid.
      const bool grid_time = c.model >= 8 && k == 9;
      const double tolerance = grid_time ? 0.01 : 2e-5 * std::abs(want);
      EXPECT_TRUE(sheet.SecondaryDefined[k]) << sheet.SecondaryLabel[k];
      EXPECT_NEAR(sheet.SecondaryValue[k], want, tolerance) << sheet.SecondaryLabel[k];
    }
  }
}

TEST(ParameterSheetTest, AbsorptionPeakWithAndWithoutLag) {
  const ParameterSheet m7 = FillParameterSheet(kUnits, Record(7, {10, 0.2f, 1}), Data(100), kLn2);
  const ParameterSheet m6 =
      FillParameterSheet(kUnits, Record(6, {10, 0.2f, 1, 0.5f}), Data(100), kLn2);
  EXPECT_EQ(m7.SecondaryLabel[3], "T(peak)");
  EXPECT_EQ(NumberText(m7.SecondaryValue[3]), " 2.011797");
  EXPECT_EQ(NumberText(m6.SecondaryValue[3]), " 2.511797");
  EXPECT_EQ(m6.SecondaryValue[4], m7.SecondaryValue[4]);
  EXPECT_EQ(m7.SecondaryUnit[4], "ug/ml");
}

TEST(ParameterSheetTest, LabelsUnitsAndCounts) {
  const ParameterSheet m12 = FillParameterSheet(kUnits, Record(12, {5, 2, 10, 1, 7}));
  EXPECT_EQ(m12.PrimaryCount, 4);
  EXPECT_EQ(m12.SecondaryCount, 0);
  EXPECT_EQ(m12.PrimaryLabel[1], "V(max)");
  EXPECT_EQ(m12.PrimaryUnit[1], "ug/ml/h");
  EXPECT_EQ(m12.PrimaryLabel[3], "V/f");
  EXPECT_EQ(m12.PrimaryLabel[4], "Ka");
  EXPECT_EQ(m12.PrimaryUnit[4], "1/h");
  const ParameterSheet m11 = FillParameterSheet(kUnits, Record(11, {5, 2, 10}));
  EXPECT_EQ(m11.PrimaryLabel[3], "V");
  EXPECT_EQ(m11.PrimaryUnit[3], "(mg)/(ug/ml)");
  EXPECT_EQ(m11.PrimaryUnit[2], "ug/ml");
  const ParameterSheet m3 = FillParameterSheet(kUnits, Record(3, {1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(m3.SecondaryCount, 11);
  EXPECT_EQ(m3.SecondaryLabel[5], "K12");
  EXPECT_EQ(m3.SecondaryLabel[8], "K31");
  EXPECT_EQ(m3.CompartmentCount, 3);
  const ParameterSheet m9 = FillParameterSheet(kUnits, Record(9, {8, 1, 2, 0.1f, 3}));
  EXPECT_EQ(m9.PrimaryCount, 5);
  EXPECT_EQ(m9.SecondaryLabel[11], "t1/2 Ka");
  EXPECT_EQ(m9.SecondaryUnit[1], "(mg)/(ug/ml)");
}

TEST(ParameterSheetTest, UndefinedFormulasLeaveTheValueUndefined) {
  // alpha = beta in the two-compartment infusion model divides by zero in Vc.
  const ParameterSheet m5 =
      FillParameterSheet(kUnits, Record(5, {4, 0.5f, 2, 0.5f}), Data(100, 1), kLn2);
  EXPECT_TRUE(m5.SecondaryDefined[1]);
  EXPECT_FALSE(m5.SecondaryDefined[6]);
  EXPECT_FALSE(m5.SecondaryDefined[7]);
  // ka = ke leaves the peak time undefined.
  const ParameterSheet m7 = FillParameterSheet(kUnits, Record(7, {10, 0.5f, 0.5f}), Data(100), kLn2);
  EXPECT_FALSE(m7.SecondaryDefined[3]);
  EXPECT_FALSE(m7.SecondaryDefined[7]);
  // A zero dose in model 1 is fine; zero parameters are not.
  const ParameterSheet m1 = FillParameterSheet(kUnits, Record(1, {0, 0}), Data(100), kLn2);
  EXPECT_EQ(Shown(m1), (std::vector<std::string>{"-", "-", "-", "-"}));
}

TEST(PeakSearchTest, FindsTheFirstMaximumOnTheGrid) {
  // Model 9 with a single absorption term behaves like model 7: peak near ln 5 / 0.8.
  const CurvePeak m9 = FindCurvePeak(Record(9, {10, 0.2f, 0, 0.3f, 1}), Data(100));
  EXPECT_NEAR(m9.Time, 2.01f, 0.006f);
  EXPECT_NEAR(m9.Concentration, 10 * (std::exp(-0.4023594f) - std::exp(-2.011797f)), 1e-4f);
  // Model 8 finds the same peak shifted by its lag time.
  const CurvePeak m8 = FindCurvePeak(Record(8, {10, 0.2f, 0, 0.3f, 1, 0.5f}), Data(100));
  EXPECT_NEAR(m8.Time, m9.Time + 0.5f, 0.011f);
  EXPECT_NEAR(m8.Concentration, m9.Concentration, 1e-4f);
  // A curve still rising at the end of the search peaks at its last grid point; the loop bound
  // is 100 x T(n - 1) in single precision: 100 x 0.7 is 70, so the grid reaches 0.1 + 0.7.
  CtRecord rising = Data(100);
  rising.PairCount = 3;
  rising.Times[0] = 0.1f;
  rising.Times[1] = 0.7f;
  rising.Times[2] = 5;
  const CurvePeak end = FindCurvePeak(Record(9, {10, 0.01f, 0, 0.3f, 0.02f}), rising);
  EXPECT_EQ(end.Time, 0.1f + 0.01f * 70.0f);
  // Fewer than two observations leave nothing to search.
  CtRecord one = Data(100);
  one.PairCount = 1;
  EXPECT_EQ(FindCurvePeak(Record(9, {10, 0.2f, 0, 0.3f, 1}), one).Concentration, 0);
}

}  // namespace
}  // namespace felk
