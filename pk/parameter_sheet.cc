#include "pk/parameter_sheet.h"

#include <cmath>
#include <limits>
#include <optional>
#include <span>

#include "engine/model_catalog.h"
#include "pk/peak_search.h"

namespace felk {
namespace {

// NaN carries through later arithmetic, so every value built on an undefined one becomes undefined
// without extra checks.
constexpr float kUndefined = std::numeric_limits<float>::quiet_NaN();

// Quotient that is undefined (NaN) instead of infinite when the divisor is 0.
float Div(float a, float b) { return b == 0.0f ? kUndefined : a / b; }
// Zero is accepted and gives 0. A NaN argument fails the comparison and comes out of std::sqrt as
// NaN.
float Sqrt(float a) { return a < 0.0f ? kUndefined : std::sqrt(a); }
// Zero is refused along with negative numbers, because its logarithm would be minus infinity.
float Log(float a) { return a <= 0.0f ? kUndefined : std::log(a); }

// Declared ahead because the two types refer to each other: a Derivation reads its formulas from a
// ModelSheet, and those formulas take a Derivation.
struct ModelSheet;

// What the formulas of one record read: its parameters p[0..5], the dose and infusion time of
// its data record, ln 2, and the other secondary values of the sheet, each worked out once
// when a formula first asks for it.
class Derivation {
 public:
  Derivation(const ModelSheet& model, const ResultsRecord& record, const CtRecord& data,
             float ln2_value)
      : p(record.Params), d(data.Dose), tinf(data.InfusionTime), ln2(ln2_value),
        model_no(record.ModelNo), model_(model), record_(record), data_(data) {}

  // A reference into the record, like the private members below, so the model, record and data
  // must outlive the Derivation.
  const decltype(ResultsRecord::Params)& p;
  const float d, tinf, ln2;
  const int model_no;

  // Secondary value k (1-based) of the sheet.
  float S(int k);
  // The curve's peak, searched once.
  const CurvePeak& Peak() {
    // The search runs when a formula first asks for the peak, so models whose formulas do not ask
    // never pay for it. The time and the concentration then come from the same search.
    if (!peak_) peak_ = FindCurvePeak(record_, data_);
    return *peak_;
  }

 private:
  const ModelSheet& model_;
  const ResultsRecord& record_;
  const CtRecord& data_;
  // Entry 0 stays unused so that the index is the value's number. An empty entry means not yet
  // computed, which is different from a stored NaN.
  std::array<std::optional<float>, kMaxSecondary + 1> values_{};
  std::optional<CurvePeak> peak_;
};

using U = UnitStrings;
using Formula = float (*)(Derivation&);

struct Secondary {
  const char* label;
  std::string UnitStrings::*unit;
  Formula value;
};
// The secondary parameters of a model's sheet with the formula of each (its primary
// parameters are the model catalog's).
struct ModelSheet {
  std::span<const Secondary> secondary;
};

// Computes a value on first request and keeps it, NaN included. The formula may call S again for
// values before or after its own row, so the rows of a table need no order, but two formulas that
// need each other would recurse without end. The number must lie between 1 and the number of rows,
// as nothing checks it here.
float Derivation::S(int k) {
  auto& value = values_[static_cast<std::size_t>(k)];
  if (!value) value = model_.secondary[static_cast<std::size_t>(k - 1)].value(*this);
  return *value;
}

// Model 1: one compartment, intravenous bolus. C = C0 exp(-Ke t).
constexpr Secondary kModel1Secondary[] = {
    {"V (c)", &U::VolumeUnit, [](Derivation& x) { return Div(x.d, x.p[0]); }},
    {"t 1/2 (Ke)", &U::TimeUnit, [](Derivation& x) { return Div(x.ln2, x.p[1]); }},
    {"AUC", &U::AucUnit, [](Derivation& x) { return Div(x.p[0], x.p[1]); }},
    {"CL (s)", &U::ClearanceUnit, [](Derivation& x) { return Div(x.d, x.S(3)); }},
};

// Model 2: two compartments, intravenous bolus. C = A exp(-alpha t) + B exp(-beta t).
// K21, K10 and K12 of the two-compartment models from alpha, beta and K21.
float K10(Derivation& x, int k21) { return Div(x.p[1] * x.p[3], x.S(k21)); }
// The exponents add up to K10 + K12 + K21, so K12 is what remains of alpha + beta once the other
// two are taken off. The arguments are row numbers, not rates.
float K12(Derivation& x, int k21, int k10) { return x.p[1] - x.S(k10) - x.S(k21) + x.p[3]; }
// With dose 100, A = 6, alpha = 2, B = 4 and beta = 0.5, V is 10, K21 = (8 + 3) / 10 = 1.1, K10 =
// 1 / 1.1 = 0.909 and K12 = 2.5 - 1.1 - 0.909 = 0.491. The AUC is 8 + 3 = 11 and the clearance
// 9.09, which equals V times K10.
constexpr Secondary kModel2Secondary[] = {
    {"V (c)", &U::VolumeUnit, [](Derivation& x) { return Div(x.d, x.p[0] + x.p[2]); }},
    {"t1/2 alpha", &U::TimeUnit, [](Derivation& x) { return Div(x.ln2, x.p[1]); }},
    {"t 1/2 beta", &U::TimeUnit, [](Derivation& x) { return Div(x.ln2, x.p[3]); }},
    {"K21", &U::RateUnit,
     [](Derivation& x) {
       // Each coefficient is weighted by the other term's exponent, so K21 lies between beta and
       // alpha when A and B are positive.
       return Div(x.p[1] * x.p[2] + x.p[0] * x.p[3], x.p[0] + x.p[2]);
     }},
    {"K10", &U::RateUnit, [](Derivation& x) { return K10(x, 4); }},
    {"K12", &U::RateUnit, [](Derivation& x) { return K12(x, 4, 5); }},
    {"AUC", &U::AucUnit, [](Derivation& x) { return Div(x.p[2], x.p[3]) + Div(x.p[0], x.p[1]); }},
    {"CL(s)", &U::ClearanceUnit, [](Derivation& x) { return Div(x.d, x.S(7)); }},
};

// Model 3: three compartments, intravenous bolus. C = P exp(-pi t) + A exp(-alpha t) +
// B exp(-beta t). K21 and K31 are the roots of x^2 + b x + c = 0.
struct ExitRates {
  float b, r;  // the linear coefficient and the square root of the discriminant
};
// Finds the quadratic whose roots are K21 and K31. With P = 2, pi = 3, A = 1, alpha = 2, B = 1 and
// beta = 1, z is 4, b = -15 / 4 = -3.75, c = 13 / 4 = 3.25 and r = sqrt(14.0625 - 13) = 1.031. If
// the discriminant is negative, r is NaN and both roots become undefined.
ExitRates ThreeCompartmentExitRates(const Derivation& x) {
  const float pp = x.p[0], pi = x.p[1], a = x.p[2], alpha = x.p[3], b = x.p[4], beta = x.p[5];
  const float z = pp + a + b;
  // Each coefficient is multiplied by the two exponents that are not its own. In c it is
  // multiplied by their product instead.
  const float bb = -Div(pi * a + pi * b + alpha * pp + alpha * b + beta * pp + beta * a, z);
  const float c = Div(pi * beta * a + beta * alpha * pp + pi * alpha * b, z);
  return {bb, Sqrt(bb * bb - 4 * c)};
}
// The rows depend on each other out of order: K12 in row 5 needs rows 6, 8 and 9, and K13 in row 7
// needs rows 5, 6, 8 and 9. K10 needs just the two roots, so there is no cycle. Without real roots
// the five rate constants are undefined, while the volume, half-lives, AUC and clearance still
// come out.
constexpr Secondary kModel3Secondary[] = {
    {"Vc", &U::VolumeUnit, [](Derivation& x) { return Div(x.d, x.p[0] + x.p[2] + x.p[4]); }},
    {"t1/2 pi", &U::TimeUnit, [](Derivation& x) { return Div(x.ln2, x.p[1]); }},
    {"t1/2 alpha", &U::TimeUnit, [](Derivation& x) { return Div(x.ln2, x.p[3]); }},
    {"t 1/2 beta", &U::TimeUnit, [](Derivation& x) { return Div(x.ln2, x.p[5]); }},
    {"K12", &U::RateUnit,
     [](Derivation& x) {
       // The divisor K31 - K21 equals -r, so equal roots leave K12 undefined, and K13 with it. In
       // the example above, K12 is -0.138 / -1.031 = 0.134, and K13 takes the rest of the exponent
       // sum: 6 - 1.360 - 2.390 - 0.134 - 1.846 = 0.270.
       const float pi = x.p[1], alpha = x.p[3], beta = x.p[5];
       return Div(x.S(6) * x.S(6) + (alpha * beta + pi * beta + pi * alpha) -
                      x.S(6) * (pi + alpha + beta) - x.S(9) * x.S(8),
                  x.S(8) - x.S(6));
     }},
    {"K21", &U::RateUnit,
     [](Derivation& x) {
       // K21 is the larger root, 2.390 in the example above. K31 below takes the smaller one,
       // 1.360, and swapping the signs would exchange the two compartments.
       const ExitRates e = ThreeCompartmentExitRates(x);
       return (-e.b + e.r) * 0.5f;
     }},
    {"K13", &U::RateUnit,
     [](Derivation& x) {
       return (x.p[1] + x.p[3] + x.p[5]) - x.S(8) - x.S(6) - x.S(5) - x.S(9);
     }},
    {"K31", &U::RateUnit,
     [](Derivation& x) {
       const ExitRates e = ThreeCompartmentExitRates(x);
       return (-e.b - e.r) * 0.5f;
     }},
    {"K10", &U::RateUnit,
     [](Derivation& x) { return Div(x.p[1] * x.p[3] * x.p[5], x.S(6) * x.S(8)); }},
    {"AUC", &U::AucUnit,
     [](Derivation& x) {
       return Div(x.p[0], x.p[1]) + Div(x.p[2], x.p[3]) + Div(x.p[4], x.p[5]);
     }},
    {"CL (s)", &U::ClearanceUnit, [](Derivation& x) { return Div(x.d, x.S(10)); }},
};

// Model 4: one compartment, constant-rate infusion of length T; after it C = A exp(-Ke t).
constexpr Secondary kModel4Secondary[] = {
    {"t 1/2 (Ke)", &U::TimeUnit, [](Derivation& x) { return Div(x.ln2, x.p[1]); }},
    {"V", &U::VolumeUnit, [](Derivation& x) { return Div(x.d, x.p[0] * x.p[1] * x.tinf); }},
    {"AUC", &U::AucUnit, [](Derivation& x) { return Div(x.d, x.S(2) * x.p[1]); }},
    {"CL", &U::ClearanceUnit, [](Derivation& x) { return Div(x.d, x.S(3)); }},
};

// Model 5: two compartments, constant-rate infusion of length T.
constexpr Secondary kModel5Secondary[] = {
    {"t 1/2(alpha)", &U::TimeUnit, [](Derivation& x) { return Div(x.ln2, x.p[1]); }},
    {"t 1/2(beta)", &U::TimeUnit, [](Derivation& x) { return Div(x.ln2, x.p[3]); }},
    {"k21", &U::RateUnit,
     [](Derivation& x) {
       const float a = x.p[0], alpha = x.p[1], b = x.p[2], beta = x.p[3];
       return Div(a + b, a * alpha + b * beta) * alpha * beta;
     }},
    {"k10", &U::RateUnit, [](Derivation& x) { return K10(x, 3); }},
    {"k12", &U::RateUnit, [](Derivation& x) { return K12(x, 3, 4); }},
    {"Vc ", &U::VolumeUnit,
     [](Derivation& x) {
       // With positive coefficients and alpha above beta, k21 is below alpha, so the minus sign on
       // the dose makes the volume positive: (0.714 - 2) * -100 / (1.5 * 6 * 2) = 7.143 for the
       // numbers above. Equal exponents leave it undefined.
       const float a = x.p[0], alpha = x.p[1], beta = x.p[3];
       return Div((x.S(3) - alpha) * (-x.d), (alpha - beta) * a * alpha * x.tinf);
     }},
    {"AUC", &U::AucUnit, [](Derivation& x) { return Div(x.d, x.S(6) * x.S(4)); }},
    {"CLs", &U::ClearanceUnit, [](Derivation& x) { return Div(x.d, x.S(7)); }},
};

// Models 6 and 7: one compartment, first-order absorption, with and without a lag time.
// C = A (exp(-ke t) - exp(-ka t)).
// The time of the peak after the lag: ln(ka / ke) / (ka - ke).
float PeakAfterLag(const Derivation& x) {
  // With ka = 2 and ke = 0.5 the peak comes at ln 4 / 1.5 = 0.924. Equal rates, or a ratio that is
  // not positive, leave it undefined, and with it T(peak) and C(max).
  return Div(Log(Div(x.p[2], x.p[1])), x.p[2] - x.p[1]);
}
// Serves both models, and the one difference is the lag in p[3], which T(peak) adds for model 6.
// With dose 150, A = 10, ke = 0.5 and ka = 2, the AUC is 20 - 5 = 15, CL/f is 10 and V/f is 2 /
// (1.5 * 10) * 150 = 20.
constexpr Secondary kModel6Secondary[] = {
    {"t1/2(ka)", &U::TimeUnit, [](Derivation& x) { return Div(x.ln2, x.p[2]); }},
    {"t1/2(ke)", &U::TimeUnit, [](Derivation& x) { return Div(x.ln2, x.p[1]); }},
    {"T(peak)", &U::TimeUnit,
     [](Derivation& x) { return x.model_no == 6 ? PeakAfterLag(x) + x.p[3] : PeakAfterLag(x); }},
    {"C(max)", &U::ConcUnit6,
     [](Derivation& x) {
       // The height uses the time since the lag ended, because the lag moves the curve without
       // changing its height. For the numbers above it is 10 * (0.630 - 0.157) = 4.72.
       const float tp = PeakAfterLag(x);
       return x.p[0] * (std::exp(-x.p[1] * tp) - std::exp(-x.p[2] * tp));
     }},
    {"AUC", &U::AucUnit, [](Derivation& x) { return Div(x.p[0], x.p[1]) - Div(x.p[0], x.p[2]); }},
    {"CL/f(s)", &U::ClearanceUnit, [](Derivation& x) { return Div(x.d, x.S(5)); }},
    {"V/f(c)", &U::VolumeUnit,
     [](Derivation& x) { return Div(x.p[2], (x.p[2] - x.p[1]) * x.p[0]) * x.d; }},
};

// Models 8 and 9: two compartments, first-order absorption, with and without a lag time.
// C = A exp(-alpha t) + B exp(-beta t) - (A + B) exp(-Ka t).
constexpr Secondary kModel8Secondary[] = {
    {"V/f (c)", &U::VolumeUnit,
     [](Derivation& x) {
       // Both K21 - alpha and beta - alpha are negative when K21 and beta lie below alpha, so
       // their signs cancel. Ka equal to alpha, or beta equal to alpha, leaves the volume
       // undefined.
       const float a = x.p[0], alpha = x.p[1], beta = x.p[3], ka = x.p[4];
       return Div(x.S(4) - alpha, (ka - alpha) * (beta - alpha) * a) * ka * x.d;
     }},
    {"t1/2 alpha", &U::TimeUnit, [](Derivation& x) { return Div(x.ln2, x.p[1]); }},
    {"t 1/2 beta", &U::TimeUnit, [](Derivation& x) { return Div(x.ln2, x.p[3]); }},
    {"K21", &U::RateUnit,
     [](Derivation& x) {
       // The factors Ka - alpha and Ka - beta take the effect of absorption out of A and B, after
       // which the expression has the form used for model 2.
       const float a = x.p[0], alpha = x.p[1], b = x.p[2], beta = x.p[3], ka = x.p[4];
       return Div((ka - beta) * b * alpha + (ka - alpha) * a * beta,
                  (ka - beta) * b + (ka - alpha) * a);
     }},
    {"K10", &U::RateUnit, [](Derivation& x) { return K10(x, 4); }},
    {"K12", &U::RateUnit, [](Derivation& x) { return K12(x, 4, 5); }},
    {"AUC", &U::AucUnit,
     [](Derivation& x) {
       return Div(x.p[2], x.p[3]) + Div(x.p[0], x.p[1]) - Div(x.p[0] + x.p[2], x.p[4]);
     }},
    {"CL(s)", &U::ClearanceUnit, [](Derivation& x) { return Div(x.d, x.S(7)); }},
    {"T (peak)", &U::TimeUnit, [](Derivation& x) { return x.Peak().Time; }},
    {"C (max)", &U::ConcUnit6, [](Derivation& x) { return x.Peak().Concentration; }},
    {"t1/2 Ka", &U::TimeUnit, [](Derivation& x) { return Div(x.ln2, x.p[4]); }},
};

// Models 10-12: Michaelis-Menten elimination (intravenous, infusion, absorption); no secondary
// parameters.

// The sheet of ModelNo 1-12; none for other numbers.
std::optional<ModelSheet> SheetOf(int model_no) {
  switch (model_no) {
    case 1: return ModelSheet{kModel1Secondary};
    case 2: return ModelSheet{kModel2Secondary};
    case 3: return ModelSheet{kModel3Secondary};
    case 4: return ModelSheet{kModel4Secondary};
    case 5: return ModelSheet{kModel5Secondary};
    case 6: return ModelSheet{kModel6Secondary};
    case 7: return ModelSheet{kModel6Secondary};
    case 8:
    case 9: return ModelSheet{kModel8Secondary};
    case 10:
    case 11: return ModelSheet{{}};
    case 12: return ModelSheet{{}};
    default: return std::nullopt;
  }
}

// Labels and units of `rows` into [1..]; returns how many.
template <typename Row, std::size_t N>
int SetRows(std::span<const Row> rows, const UnitStrings& u, std::array<std::string, N>& labels,
            std::array<std::string, N>& units) {
  // Counting starts at 1 and entry 0 is left alone. A table must therefore have fewer rows than
  // the label array has entries.
  int k = 0;
  for (const Row& row : rows) {
    ++k;
    labels[static_cast<std::size_t>(k)] = row.label;
    units[static_cast<std::size_t>(k)] = u.*(row.unit);
  }
  return k;
}

const std::string& UnitOf(const UnitStrings& u, ParamUnit unit) {
  switch (unit) {
    case ParamUnit::Conc: return u.ConcUnit;
    case ParamUnit::Conc6: return u.ConcUnit6;
    case ParamUnit::Rate: return u.RateUnit;
    case ParamUnit::Time: return u.TimeUnit;
    case ParamUnit::Volume: return u.VolumeUnit;
    case ParamUnit::ConcRate: return u.ConcRateUnit;
  }
  return u.ConcUnit;
}

void SetLabels(ParameterSheet& sheet, const UnitStrings& u, const ModelRow& row,
               const ModelSheet& model) {
  for (int k = 1; k <= row.ParamCount; ++k) {
    const ModelParam& param = row.Params[static_cast<std::size_t>(k - 1)];
    sheet.PrimaryLabel[static_cast<std::size_t>(k)] = std::string(param.Label);
    sheet.PrimaryUnit[static_cast<std::size_t>(k)] = UnitOf(u, param.Unit);
  }
  sheet.SecondaryCount = SetRows(model.secondary, u, sheet.SecondaryLabel, sheet.SecondaryUnit);
}

}  // namespace

ParameterSheet FillParameterSheet(const UnitStrings& units, const ResultsRecord& record) {
  ParameterSheet sheet;
  sheet.ModelNo = record.ModelNo;
  sheet.CompartmentCount = CompartmentsOf(record.ModelNo);
  // The absorption Michaelis-Menten model always shows its Ka.
  const ModelRow* row = FindModel(record.ModelNo);
  int shown = row != nullptr && row->Kind == Kinetics::MichaelisMenten &&
                      row->Route == kExtravascular
                  ? row->ParamCount
                  : record.ParamCount;
  if (shown < 0) shown = 0;
  if (shown > kMaxParams) shown = kMaxParams;
  sheet.PrimaryCount = shown;
  if (const std::optional<ModelSheet> model = SheetOf(record.ModelNo)) {
    SetLabels(sheet, units, *row, *model);
  }
  return sheet;
}

// Starts from the sheet with the texts, then adds the values. An unknown model returns early, as
// it has no formulas.
ParameterSheet FillParameterSheet(const UnitStrings& units, const ResultsRecord& record,
                                  const CtRecord& data, float ln2) {
  ParameterSheet sheet = FillParameterSheet(units, record);
  const std::optional<ModelSheet> model = SheetOf(record.ModelNo);
  if (!model) return sheet;
  // One Derivation serves the whole loop, so a value that several rows need is computed once. It
  // refers to the model held just above, which has to stay alive until the loop ends.
  Derivation derivation(*model, record, data, ln2);
  for (int k = 1; k <= sheet.SecondaryCount; ++k) {
    float& value = sheet.SecondaryValue[static_cast<std::size_t>(k)];
    value = derivation.S(k);
    sheet.SecondaryDefined[static_cast<std::size_t>(k)] = std::isfinite(value);
    // An undefined value is stored as 0 and told apart by its flag. The Derivation keeps its own
    // NaN, so later rows that depend on this one become undefined instead of being worked out from
    // 0.
    if (!sheet.SecondaryDefined[static_cast<std::size_t>(k)]) value = 0;
  }
  return sheet;
}

}  // namespace felk
