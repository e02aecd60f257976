#include "engine/judge_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "engine/best_fit.h"
#include "engine/mm_limits.h"
#include "engine/model_domain.h"
#include "engine/models.h"
#include "engine/objective.h"

namespace felk {
namespace {

// Rounding of a single-precision Wss: a difference below this is no difference.
constexpr float kWssRounding = 1e-5f;

// A record of a number that is no linear model (a Michaelis-Menten model, or a number read
// from a damaged file) is named as the absorption Michaelis-Menten model is.
const ModelRow& NamingRow(int model) {
  return IsLinearModel(model) ? *FindModel(model)
                              : *FindModel(MichaelisMentenModelOfRoute(kExtravascular));
}

// The route's models with fewer compartments: the nested model, its nested model, ...
std::vector<int> FewerCompartmentsOf(int model) {
  std::vector<int> fewer;
  for (const ModelRow* row = FindModel(model); row != nullptr && row->Nested != kNoModel;
       row = FindModel(row->Nested))
    fewer.push_back(row->Nested);
  return fewer;
}

std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

// e^(-r t(1)) below 1e-6: the term has decayed before the first sample.
constexpr float kGoneBeforeFirstSample = 13.8f;

// What two merged rate constants mean for the model.
std::string MergedWords(int model, bool with_absorption) {
  if (with_absorption) return "the absorption and a disposition phase cannot be told apart";
  const ModelRow* row = FindModel(model);
  if (row != nullptr && row->Compartments == 3) return "the two-compartment model fits as well";
  return "the one-compartment model fits as well";
}

// The coefficients of models with more than one term, each of which the model holds at 0 as its
// smaller one.
std::vector<int> TermCoefficients(int model) {
  std::vector<int> coefficients;
  const ModelRow* row = FindModel(model);
  if (row == nullptr || !IsLinearModel(model) || row->Nested == kNoModel) return coefficients;
  for (int j = 1; j <= row->ParamCount; ++j)
    if (row->Params[static_cast<std::size_t>(j - 1)].Role == ParamRole::Coefficient) coefficients.push_back(j);
  return coefficients;
}

// A term that stays below this share of the highest concentration at every sample.
constexpr float kVanishingTerm = 1e-3f;

// The largest change of the curve over the samples when coefficient j is set to 0.
float TermSize(const FitWorkspace& ws, int j) {
  FitWorkspace without = ws;
  without.Params[j] = 0;
  float largest = 0;
  for (int i = 1; i <= ws.PairCount; ++i) {
    const float t = ws.Times[i];
    largest = std::max(largest, std::fabs(ModelConcentration(ws, t) - ModelConcentration(without, t)));
  }
  return largest;
}

// The routes by route code; a model is made for one of them. felkbat takes any model for
// any route, so a stored fit may describe another way of dosing than the study's.
constexpr const char* kRouteWords[] = {"i.v. injection", "i.v. infusion", "extravascular"};

int RouteOfModel(int model) {
  const ModelRow* row = FindModel(model);
  return row == nullptr ? -1 : row->Route;
}

void JudgeRoute(const FitWorkspace& ws, FitVerdict& verdict) {
  const int route = RouteOfModel(ws.ModelNo);
  if (route < 0 || ws.RouteCode < 0 || ws.RouteCode > 2 || route == ws.RouteCode) return;
  verdict.Reasons.push_back("model " + std::to_string(ws.ModelNo) + " is for " +
                            kRouteWords[route] + "; the study's route is " +
                            kRouteWords[ws.RouteCode]);
}

}  // namespace

FitVerdict JudgeFit(const FitWorkspace& ws, bool with_std_errors) {
  FitVerdict verdict;
  JudgeRoute(ws, verdict);
  auto add = [&verdict](std::string reason) { verdict.Reasons.push_back(std::move(reason)); };
  const ModelRow& naming = NamingRow(ws.ModelNo);
  const std::span<const int> rates = RateIndices(ws.ModelNo);
  // A record read from a file may hold more parameters than its model has names.
  const auto name = [&](int j) {
    if (j >= 1 && j <= naming.ParamCount)
      return std::string(naming.Params[static_cast<std::size_t>(j - 1)].Symbol);
    return "P(" + std::to_string(j) + ")";
  };
  const ParamArray& p = ws.Params;

  for (int j : rates) {
    if (!(p[j] > 0)) {
      add("rate constant " + name(j) + " = " + Number(p[j]) +
          " is not positive: the fit lies outside the model's domain");
    }
  }
  if (const int lag = LagIndex(ws.ModelNo); lag != 0) {
    if (p[lag] < 0)
      add("lag time tlag = " + Number(p[lag]) + " is negative: the fit lies outside the model's domain");
  }
  for (std::size_t a = 0; a < rates.size(); ++a) {
    for (std::size_t b = a + 1; b < rates.size(); ++b) {
      const float r1 = p[rates[a]], r2 = p[rates[b]];
      if (std::fabs(r1 - r2) <= kMergedRates * std::max(std::fabs(r1), std::fabs(r2))) {
        add(name(rates[a]) + " and " + name(rates[b]) + " merge: " +
            MergedWords(ws.ModelNo, name(rates[b]) == "ka") + " (rate constants " +
            name(rates[a]) + " and " + name(rates[b]) + " within 1 % of each other, " +
            Number(r1) + ", " + Number(r2) + ")");
      }
    }
  }
  const float t1 = FirstPositiveTime(ws);
  for (int j : rates) {
    if (!(t1 > 0)) continue;
    const bool above = p[j] > kFastestRateTimesFirstSample / t1;
    if (!above && !(p[j] * t1 > kGoneBeforeFirstSample)) continue;
    const bool absorption = name(j) == "ka";
    std::string reason = name(j) + " runs to infinity: " +
                         (absorption ? "the data hold no absorption phase"
                                     : "its phase is over before the first sample");
    reason += above ? " (rate constant " + name(j) + " = " + Number(p[j]) + " above 100 / t(1) = " +
                          Number(kFastestRateTimesFirstSample / t1) + ")"
                    : " (" + name(j) + " t(1) = " + Number(p[j] * t1) + ")";
    add(reason);
  }
  float highest = 0;
  for (int i = 1; i <= ws.PairCount; ++i) highest = std::max(highest, ws.Concentrations[i]);
  for (int j : TermCoefficients(ws.ModelNo)) {
    if (!(highest > 0) || !(TermSize(ws, j) < kVanishingTerm * highest)) continue;
    add(name(j) + " runs to 0: " + MergedWords(ws.ModelNo, false) + " (its term stays below 0.1 % of " +
        "the highest concentration at every sample)");
  }
  if (with_std_errors) {
    for (int j = 1; j <= ws.ParamCount; ++j) {
      const float cv = p[j] != 0 ? std::fabs(ws.StdErrors[j] / p[j]) * 100 : 0.0f;
      if (cv > kLargestCvPct) {
        add("coefficient of variation of " + name(j) + " " + Number(cv) + " % above 100 %");
      }
    }
  }
  for (std::string& reason : MichaelisMentenLimits(ws)) add(std::move(reason));
  for (int simpler : FewerCompartmentsOf(ws.ModelNo)) {
    FitWorkspace other = ws;
    SelectModel(other, simpler);
    other.Params = {};
    if (!FitModelToCurve(other)) continue;
    if (ws.Wss > other.Wss * (1 + kWssRounding)) {
      add("Wss " + Number(ws.Wss) + " above the Wss " + Number(other.Wss) + " of model " +
          std::to_string(simpler) + " fitted to the same data");
    }
  }
  return verdict;
}

}  // namespace felk
