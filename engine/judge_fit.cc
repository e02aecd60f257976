#include "engine/judge_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/best_fit.h"
#include "engine/models.h"
#include "engine/objective.h"

namespace felk {
namespace {

// Rounding of a single-precision Wss: a difference below this is no difference.
constexpr float kWssRounding = 1e-5f;

struct ModelShape {
  std::array<const char*, kMaxParams + 1> Names;
  std::vector<int> Rates;            // indices of the rate constants
  std::vector<int> FewerCompartments;  // the route's models with fewer compartments
};

const ModelShape& ShapeOf(int model) {
  static const std::array<ModelShape, 10> kShapes = {{
      {{}, {}, {}},
      {{"", "A", "k"}, {2}, {}},
      {{"", "A", "alpha", "B", "beta"}, {2, 4}, {1}},
      {{"", "A1", "k1", "A2", "k2", "A3", "k3"}, {2, 4, 6}, {2, 1}},
      {{"", "A", "k"}, {2}, {}},
      {{"", "A", "alpha", "B", "beta"}, {2, 4}, {4}},
      {{"", "A", "k", "ka", "tlag"}, {2, 3}, {}},
      {{"", "A", "k", "ka"}, {2, 3}, {}},
      {{"", "A", "alpha", "B", "beta", "ka", "tlag"}, {2, 4, 5}, {6}},
      {{"", "A", "alpha", "B", "beta", "ka"}, {2, 4, 5}, {7}},
  }};
  static const ModelShape kMichaelisMenten = {{"", "Vm", "Km", "V", "Ka"}, {}, {}};
  return model >= 1 && model <= 9 ? kShapes[static_cast<std::size_t>(model)] : kMichaelisMenten;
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
  if (model == 3) return "the two-compartment model fits as well";
  return "the one-compartment model fits as well";
}

// The coefficients of models with more than one term, each of which the model holds at 0 as its
// smaller one.
std::vector<int> TermCoefficients(int model) {
  switch (model) {
    case 2:
    case 5:
    case 8:
    case 9: return {1, 3};
    case 3: return {1, 3, 5};
    default: return {};
  }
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

float FirstPositiveTime(const FitWorkspace& ws) {
  for (int i = 1; i <= ws.PairCount; ++i)
    if (ws.Times[i] > 0) return ws.Times[i];
  return 0;
}

}  // namespace

FitVerdict JudgeFit(const FitWorkspace& ws, bool with_std_errors) {
  FitVerdict verdict;
  auto add = [&verdict](std::string reason) { verdict.Reasons.push_back(std::move(reason)); };
  const ModelShape& shape = ShapeOf(ws.ModelNo);
  // A record read from a file may hold more parameters than its model has names.
  const auto name = [&](int j) {
    const char* named = shape.Names[static_cast<std::size_t>(j)];
    return named ? std::string(named) : "P(" + std::to_string(j) + ")";
  };
  const ParamArray& p = ws.Params;

  for (int j : shape.Rates) {
    if (!(p[j] > 0)) {
      add("rate constant " + name(j) + " = " + Number(p[j]) +
          " is not positive: the fit lies outside the model's domain");
    }
  }
  if (ws.ModelNo == 6 && p[4] < 0)
    add("lag time tlag = " + Number(p[4]) + " is negative: the fit lies outside the model's domain");
  if (ws.ModelNo == 8 && p[6] < 0)
    add("lag time tlag = " + Number(p[6]) + " is negative: the fit lies outside the model's domain");
  for (std::size_t a = 0; a < shape.Rates.size(); ++a) {
    for (std::size_t b = a + 1; b < shape.Rates.size(); ++b) {
      const float r1 = p[shape.Rates[a]], r2 = p[shape.Rates[b]];
      if (std::fabs(r1 - r2) <= kMergedRates * std::max(std::fabs(r1), std::fabs(r2))) {
        add(name(shape.Rates[a]) + " and " + name(shape.Rates[b]) + " merge: " +
            MergedWords(ws.ModelNo, name(shape.Rates[b]) == "ka") + " (rate constants " +
            name(shape.Rates[a]) + " and " + name(shape.Rates[b]) + " within 1 % of each other, " +
            Number(r1) + ", " + Number(r2) + ")");
      }
    }
  }
  const float t1 = FirstPositiveTime(ws);
  for (int j : shape.Rates) {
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
  for (int simpler : shape.FewerCompartments) {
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
