#include "engine/judge_fit.h"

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

float FirstPositiveTime(const FitWorkspace& ws) {
  for (int i = 1; i <= ws.PairCount; ++i)
    if (ws.Times[i] > 0) return ws.Times[i];
  return 0;
}

// The routes by route code; a model is made for one of them. felkbat takes any model for
// any route, so a stored fit may describe another way of dosing than the study's.
constexpr const char* kRouteWords[] = {"i.v. injection", "i.v. infusion", "extravascular"};

int RouteOfModel(int model) {
  if (model >= 1 && model <= 3) return 0;
  if (model == 4 || model == 5) return 1;
  if (model >= 6 && model <= 9) return 2;
  if (model >= 10 && model <= 12) return model - 10;
  return -1;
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
  const ModelShape& shape = ShapeOf(ws.ModelNo);
  // A record read from a file may hold more parameters than its model has names.
  const auto name = [&](int j) {
    const char* named = shape.Names[static_cast<std::size_t>(j)];
    return named ? std::string(named) : "P(" + std::to_string(j) + ")";
  };
  const ParamArray& p = ws.Params;

  for (std::size_t a = 0; a < shape.Rates.size(); ++a) {
    for (std::size_t b = a + 1; b < shape.Rates.size(); ++b) {
      const float r1 = p[shape.Rates[a]], r2 = p[shape.Rates[b]];
      if (std::fabs(r1 - r2) <= kMergedRates * std::max(std::fabs(r1), std::fabs(r2))) {
        add("rate constants " + name(shape.Rates[a]) + " and " + name(shape.Rates[b]) +
            " within 1 % of each other (" + Number(r1) + ", " + Number(r2) + ")");
      }
    }
  }
  const float t1 = FirstPositiveTime(ws);
  for (int j : shape.Rates) {
    if (t1 > 0 && p[j] > kFastestRateTimesFirstSample / t1) {
      add("rate constant " + name(j) + " = " + Number(p[j]) + " above 100 / t(1) = " +
          Number(kFastestRateTimesFirstSample / t1));
    }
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
