#include "output/parameter_sheet.h"

#include <cmath>
#include <limits>

#include "output/peak_search.h"

namespace felk {
namespace {

constexpr float kUndefined = std::numeric_limits<float>::quiet_NaN();

// Quotient that is undefined (NaN) instead of infinite when the divisor is 0.
float Div(float a, float b) { return b == 0.0f ? kUndefined : a / b; }
float Sqrt(float a) { return a < 0.0f ? kUndefined : std::sqrt(a); }
float Log(float a) { return a <= 0.0f ? kUndefined : std::log(a); }

struct Entry {
  const char* label;
  std::string UnitStrings::*unit;
};

using U = UnitStrings;

void SetPrimary(ParameterSheet& sheet, const UnitStrings& units,
                std::initializer_list<Entry> entries) {
  int k = 0;
  for (const Entry& e : entries) {
    ++k;
    sheet.PrimaryLabel[k] = e.label;
    sheet.PrimaryUnit[k] = units.*(e.unit);
  }
}

void SetSecondary(ParameterSheet& sheet, const UnitStrings& units,
                  std::initializer_list<Entry> entries) {
  int k = 0;
  for (const Entry& e : entries) {
    ++k;
    sheet.SecondaryLabel[k] = e.label;
    sheet.SecondaryUnit[k] = units.*(e.unit);
  }
  sheet.SecondaryCount = k;
}

void SetLabels(ParameterSheet& sheet, const UnitStrings& u) {
  switch (sheet.ModelNo) {
    case 1:
      SetPrimary(sheet, u, {{"C0", &U::ConcUnit}, {"Ke", &U::RateUnit}});
      SetSecondary(sheet, u,
                   {{"V (c)", &U::VolumeUnit}, {"t 1/2 (Ke)", &U::TimeUnit},
                    {"AUC", &U::AucUnit}, {"CL (s)", &U::ClearanceUnit}});
      break;
    case 2:
      SetPrimary(sheet, u,
                 {{"A", &U::ConcUnit6}, {"alpha", &U::RateUnit}, {"B", &U::ConcUnit6},
                  {"beta", &U::RateUnit}});
      SetSecondary(sheet, u,
                   {{"V (c)", &U::VolumeUnit}, {"t1/2 alpha", &U::TimeUnit},
                    {"t 1/2 beta", &U::TimeUnit}, {"K21", &U::RateUnit}, {"K10", &U::RateUnit},
                    {"K12", &U::RateUnit}, {"AUC", &U::AucUnit}, {"CL(s)", &U::ClearanceUnit}});
      break;
    case 3:
      SetPrimary(sheet, u,
                 {{"P", &U::ConcUnit6}, {"pi", &U::RateUnit}, {"A", &U::ConcUnit6},
                  {"alpha", &U::RateUnit}, {"B", &U::ConcUnit6}, {"beta", &U::RateUnit}});
      SetSecondary(sheet, u,
                   {{"Vc", &U::VolumeUnit}, {"t1/2 pi", &U::TimeUnit},
                    {"t1/2 alpha", &U::TimeUnit}, {"t 1/2 beta", &U::TimeUnit},
                    {"K12", &U::RateUnit}, {"K21", &U::RateUnit}, {"K13", &U::RateUnit},
                    {"K31", &U::RateUnit}, {"K10", &U::RateUnit}, {"AUC", &U::AucUnit},
                    {"CL (s)", &U::ClearanceUnit}});
      break;
    case 4:
      SetPrimary(sheet, u, {{"A", &U::ConcUnit6}, {"Ke", &U::RateUnit}});
      SetSecondary(sheet, u,
                   {{"t 1/2 (Ke)", &U::TimeUnit}, {"V", &U::VolumeUnit}, {"AUC", &U::AucUnit},
                    {"CL", &U::ClearanceUnit}});
      break;
    case 5:
      SetPrimary(sheet, u,
                 {{"A", &U::ConcUnit6}, {"Alpha", &U::RateUnit}, {"B", &U::ConcUnit6},
                  {"Beta", &U::RateUnit}});
      SetSecondary(sheet, u,
                   {{"t 1/2(alpha)", &U::TimeUnit}, {"t 1/2(beta)", &U::TimeUnit},
                    {"k21", &U::RateUnit}, {"k10", &U::RateUnit}, {"k12", &U::RateUnit},
                    {"Vc ", &U::VolumeUnit}, {"AUC", &U::AucUnit}, {"CLs", &U::ClearanceUnit}});
      break;
    case 6:
    case 7:
      if (sheet.ModelNo == 6) {
        SetPrimary(sheet, u,
                   {{"A", &U::ConcUnit6}, {"ke", &U::RateUnit}, {"ka", &U::RateUnit},
                    {"Lag time", &U::TimeUnit}});
      } else {
        SetPrimary(sheet, u, {{"A", &U::ConcUnit6}, {"ke", &U::RateUnit}, {"ka", &U::RateUnit}});
      }
      SetSecondary(sheet, u,
                   {{"t1/2(ka)", &U::TimeUnit}, {"t1/2(ke)", &U::TimeUnit},
                    {"T(peak)", &U::TimeUnit}, {"C(max)", &U::ConcUnit6}, {"AUC", &U::AucUnit},
                    {"CL/f(s)", &U::ClearanceUnit}, {"V/f(c)", &U::VolumeUnit}});
      break;
    case 8:
    case 9:
      SetPrimary(sheet, u,
                 {{"A", &U::ConcUnit6}, {"alpha", &U::RateUnit}, {"B", &U::ConcUnit6},
                  {"beta", &U::RateUnit}, {"Ka", &U::RateUnit}, {"Lag time", &U::TimeUnit}});
      SetSecondary(sheet, u,
                   {{"V/f (c)", &U::VolumeUnit}, {"t1/2 alpha", &U::TimeUnit},
                    {"t 1/2 beta", &U::TimeUnit}, {"K21", &U::RateUnit}, {"K10", &U::RateUnit},
                    {"K12", &U::RateUnit}, {"AUC", &U::AucUnit}, {"CL(s)", &U::ClearanceUnit},
                    {"T (peak)", &U::TimeUnit}, {"C (max)", &U::ConcUnit6},
                    {"t1/2 Ka", &U::TimeUnit}});
      break;
    case 10:
    case 11:
    case 12: {
      sheet.PrimaryLabel[1] = "V(max)";
      sheet.PrimaryUnit[1] = u.ConcUnit6 + "/" + u.TimeUnit;
      sheet.PrimaryLabel[2] = "Km";
      sheet.PrimaryUnit[2] = u.ConcUnit6;
      sheet.PrimaryLabel[3] = sheet.ModelNo == 12 ? "V/f" : "V";
      sheet.PrimaryUnit[3] = u.VolumeUnit;
      if (sheet.ModelNo == 12) {
        sheet.PrimaryLabel[4] = "Ka";
        sheet.PrimaryUnit[4] = u.RateUnit;
      }
      sheet.SecondaryCount = 0;
      break;
    }
    default:
      break;
  }
}

// The secondary values of models 1-9, in the order the formulas depend on one another.
void ComputeSecondary(ParameterSheet& sheet, const ResultsRecord& record, const CtRecord& data,
                      float ln2) {
  std::array<float, kMaxSecondary + 1>& sv = sheet.SecondaryValue;
  const auto& p = record.Params;
  const float d = data.Dose;
  const float tinf = data.InfusionTime;
  switch (sheet.ModelNo) {
    case 1:
      sv[1] = Div(d, p[0]);
      sv[2] = Div(ln2, p[1]);
      sv[3] = Div(p[0], p[1]);
      sv[4] = Div(d, sv[3]);
      break;
    case 2: {
      const float a = p[0], alpha = p[1], b = p[2], beta = p[3];
      sv[1] = Div(d, a + b);
      sv[2] = Div(ln2, alpha);
      sv[3] = Div(ln2, beta);
      sv[4] = Div(alpha * b + a * beta, a + b);
      sv[5] = Div(alpha * beta, sv[4]);
      sv[6] = alpha - sv[5] - sv[4] + beta;
      sv[7] = Div(b, beta) + Div(a, alpha);
      sv[8] = Div(d, sv[7]);
      break;
    }
    case 3: {
      const float pp = p[0], pi = p[1], a = p[2], alpha = p[3], b = p[4], beta = p[5];
      const float z = pp + a + b;
      const float bb =
          -Div(pi * a + pi * b + alpha * pp + alpha * b + beta * pp + beta * a, z);
      const float c = Div(pi * beta * a + beta * alpha * pp + pi * alpha * b, z);
      const float r = Sqrt(bb * bb - 4 * c);
      sv[1] = Div(d, z);
      sv[2] = Div(ln2, pi);
      sv[3] = Div(ln2, alpha);
      sv[4] = Div(ln2, beta);
      sv[6] = (-bb + r) * 0.5f;
      sv[8] = (-bb - r) * 0.5f;
      sv[9] = Div(pi * alpha * beta, sv[6] * sv[8]);
      sv[5] = Div(sv[6] * sv[6] + (alpha * beta + pi * beta + pi * alpha) -
                      sv[6] * (pi + alpha + beta) - sv[9] * sv[8],
                  sv[8] - sv[6]);
      sv[7] = (pi + alpha + beta) - sv[8] - sv[6] - sv[5] - sv[9];
      sv[10] = Div(pp, pi) + Div(a, alpha) + Div(b, beta);
      sv[11] = Div(d, sv[10]);
      break;
    }
    case 4: {
      const float a = p[0], ke = p[1];
      sv[1] = Div(ln2, ke);
      sv[2] = Div(d, a * ke * tinf);
      sv[3] = Div(d, sv[2] * ke);
      sv[4] = Div(d, sv[3]);
      break;
    }
    case 5: {
      const float a = p[0], alpha = p[1], b = p[2], beta = p[3];
      sv[1] = Div(ln2, alpha);
      sv[2] = Div(ln2, beta);
      sv[3] = Div(a + b, a * alpha + b * beta) * alpha * beta;
      sv[4] = Div(alpha * beta, sv[3]);
      sv[5] = alpha - sv[3] - sv[4] + beta;
      sv[6] = Div((sv[3] - alpha) * (-d), (alpha - beta) * a * alpha * tinf);
      sv[7] = Div(d, sv[6] * sv[4]);
      sv[8] = Div(d, sv[7]);
      break;
    }
    case 6:
    case 7: {
      const float a = p[0], ke = p[1], ka = p[2];
      sv[1] = Div(ln2, ka);
      sv[2] = Div(ln2, ke);
      const float tp = Div(Log(Div(ka, ke)), ka - ke);
      sv[4] = a * (std::exp(-ke * tp) - std::exp(-ka * tp));
      sv[3] = sheet.ModelNo == 6 ? tp + p[3] : tp;
      sv[5] = Div(a, ke) - Div(a, ka);
      sv[6] = Div(d, sv[5]);
      sv[7] = Div(ka, (ka - ke) * a) * d;
      break;
    }
    case 8:
    case 9: {
      const float a = p[0], alpha = p[1], b = p[2], beta = p[3], ka = p[4];
      sv[4] = Div((ka - beta) * b * alpha + (ka - alpha) * a * beta,
                  (ka - beta) * b + (ka - alpha) * a);
      sv[1] = Div(sv[4] - alpha, (ka - alpha) * (beta - alpha) * a) * ka * d;
      sv[2] = Div(ln2, alpha);
      sv[3] = Div(ln2, beta);
      sv[5] = Div(alpha * beta, sv[4]);
      sv[6] = alpha - sv[5] - sv[4] + beta;
      sv[7] = Div(b, beta) + Div(a, alpha) - Div(a + b, ka);
      sv[8] = Div(d, sv[7]);
      const CurvePeak peak = FindCurvePeak(record, data);
      sv[9] = peak.Time;
      sv[10] = peak.Concentration;
      sv[11] = Div(ln2, ka);
      break;
    }
    default:
      break;
  }
  for (int k = 1; k <= sheet.SecondaryCount; ++k) {
    sheet.SecondaryDefined[k] = std::isfinite(sv[k]);
    if (!sheet.SecondaryDefined[k]) sv[k] = 0;
  }
}

}  // namespace

ParameterSheet FillParameterSheet(const UnitStrings& units, const ResultsRecord& record) {
  ParameterSheet sheet;
  sheet.ModelNo = record.ModelNo;
  sheet.CompartmentCount = (record.ModelNo >= 1 && record.ModelNo <= 12)
                               ? (record.ModelNo == 3 ? 3
                                  : (record.ModelNo == 2 || record.ModelNo == 5 ||
                                     record.ModelNo == 8 || record.ModelNo == 9)
                                      ? 2
                                      : 1)
                               : 0;
  int shown = record.ModelNo == 12 ? 4 : record.ParamCount;
  if (shown < 0) shown = 0;
  if (shown > kMaxParams) shown = kMaxParams;
  sheet.PrimaryCount = shown;
  SetLabels(sheet, units);
  return sheet;
}

ParameterSheet FillParameterSheet(const UnitStrings& units, const ResultsRecord& record,
                                  const CtRecord& data, float ln2) {
  ParameterSheet sheet = FillParameterSheet(units, record);
  ComputeSecondary(sheet, record, data, ln2);
  return sheet;
}

}  // namespace felk
