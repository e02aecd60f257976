// What each of the models 1-12 is, one row per model. Every question about a model (its route,
// its size and shape, its names, the model nested in it, where its fits lie in a results file)
// reads its row here; what is truly per model (the closed forms and their derivatives, the
// initial-estimate steps, the parameter sheets' formulas) is reached by the row's number.
#pragma once

#include <array>
#include <string_view>

#include "codes/study_codes.h"

namespace felk {

// Linear (closed forms) or Michaelis-Menten elimination (integrated numerically).
enum class Kinetics { Linear, MichaelisMenten };

// What a parameter is in its model's curve.
enum class ParamRole {
  Coefficient,  // a term's coefficient (A, B, ...), the curve is linear in it
  Rate,         // a rate constant of a term
  LagTime,
  MaximumRate,  // Michaelis-Menten Vmax
  MichaelisConstant,
  Volume,
};

// The unit a parameter is shown in, built from the study's time, concentration and dose units.
enum class ParamUnit { Conc, Conc6, Rate, Time, Volume, ConcRate };

struct ModelParam {
  std::string_view Label;  // as the parameter sheets show it
  ParamUnit Unit;
  ParamRole Role;
  std::string_view Symbol;  // as the engine's messages name it (models.h's parameter order)
};

inline constexpr int kMaxModelParams = 6;
inline constexpr int kNoModel = 0;
// A row's EvaluationRoute when its curve is evaluated with the study's own route.
inline constexpr int kStudyRoute = -1;

struct ScreenPadding {
  int Before = 0, After = 0;
};

struct ModelRow {
  int Number;
  int Route;  // the route code of the data it fits (codes/study_codes.h)
  Kinetics Kind;
  int ParamCount;           // at its own route
  int Compartments;         // exponential terms named in its title; the absorption term is not one
  int WithoutLag;           // the same model without its lag time (6 -> 7, 8 -> 9), else kNoModel
  int StripTerms;           // exponential terms curve stripping looks for
  bool StripAbsorption;     // the first stripped term is an absorption (negative coefficient)
  bool StripDistinctRates;  // stripping candidates must give distinct rates (lag formula)
  int Nested;               // the model with one compartment fewer, else kNoModel
  int NestedTermAt;         // the (coefficient, rate) pair the nested model lacks starts here
  int FitsPerGroup;         // fits of one group in an automatic results layout
  int EvaluationRoute;      // the route its curve is evaluated at, or kStudyRoute
  std::string_view Name;    // plain, as felktool and the report write it
  ScreenPadding NamePadding;  // the blanks the screens and printouts centre it with
  std::array<ModelParam, kMaxModelParams> Params;  // the first ParamCount are the model's
};

namespace catalog_detail {
using K = Kinetics;
using U = ParamUnit;
using R = ParamRole;
constexpr ModelParam Coefficient(std::string_view label, std::string_view symbol) {
  return {label, U::Conc6, R::Coefficient, symbol};
}
constexpr ModelParam Rate(std::string_view label, std::string_view symbol) {
  return {label, U::Rate, R::Rate, symbol};
}
inline constexpr ModelParam kLag{"Lag time", U::Time, R::LagTime, "tlag"};
inline constexpr ModelParam kVmax{"V(max)", U::ConcRate, R::MaximumRate, "Vm"};
inline constexpr ModelParam kKm{"Km", U::Conc6, R::MichaelisConstant, "Km"};
}  // namespace catalog_detail

// Each row: Number, Route, Kind, ParamCount, Compartments, WithoutLag, StripTerms,
// StripAbsorption, StripDistinctRates, Nested, NestedTermAt, FitsPerGroup, EvaluationRoute,
// Name, NamePadding, Params.
// clang-format off
inline constexpr std::array<ModelRow, 12> kModelCatalog = [] {
  using namespace catalog_detail;
  return std::array<ModelRow, 12>{{
      {1, kIntravenous, K::Linear, 2, 1, kNoModel, 1, false, false, kNoModel, 0, 9, kStudyRoute,
       "One-compartment Model with i.v. Injection",
       {8, 0},
       {{{"C0", U::Conc, R::Coefficient, "A"}, Rate("Ke", "k")}}},
      {2, kIntravenous, K::Linear, 4, 2, kNoModel, 2, false, false, 1, 3, 9, kStudyRoute,
       "Two-compartment Model with i.v. Injection",
       {8, 0},
       {{Coefficient("A", "A"), Rate("alpha", "alpha"), Coefficient("B", "B"), Rate("beta", "beta")}}},
      {3, kIntravenous, K::Linear, 6, 3, kNoModel, 3, false, false, 2, 5, 9, kIntravenous,
       "Three-compartment Model with i.v. Injection",
       {6, 0},
       {{Coefficient("P", "A1"), Rate("pi", "k1"), Coefficient("A", "A2"), Rate("alpha", "k2"),
         Coefficient("B", "A3"), Rate("beta", "k3")}}},
      {4, kInfusion, K::Linear, 2, 1, kNoModel, 1, false, false, kNoModel, 0, 6, kStudyRoute,
       "One-compartment Model with Constant Rate Infusion",
       {3, 0},
       {{Coefficient("A", "A"), Rate("Ke", "k")}}},
      {5, kInfusion, K::Linear, 4, 2, kNoModel, 2, false, false, 4, 3, 6, kInfusion,
       "Two-compartment Model with Constant Rate Infusion",
       {3, 0},
       {{Coefficient("A", "A"), Rate("Alpha", "alpha"), Coefficient("B", "B"), Rate("Beta", "beta")}}},
      {6, kExtravascular, K::Linear, 4, 1, 7, 2, true, true, kNoModel, 0, 6, kExtravascular,
       "One-compartment Model with 1st Order Absrption and Lag Time",
       {0, 0},
       {{Coefficient("A", "A"), Rate("ke", "k"), Rate("ka", "ka"), kLag}}},
      {7, kExtravascular, K::Linear, 3, 1, kNoModel, 2, true, false, kNoModel, 0, 6,
       kExtravascular,
       "One-compartment Model with 1st Order Absrption",
       {3, 1},
       {{Coefficient("A", "A"), Rate("ke", "k"), Rate("ka", "ka")}}},
      {8, kExtravascular, K::Linear, 6, 2, 9, 3, true, false, 6, 3, 6, kExtravascular,
       "2-compartment Model with 1st Order Absorption and Lag Time",
       {0, 0},
       {{Coefficient("A", "A"), Rate("alpha", "alpha"), Coefficient("B", "B"), Rate("beta", "beta"),
         Rate("Ka", "ka"), kLag}}},
      {9, kExtravascular, K::Linear, 5, 2, kNoModel, 3, true, false, 7, 3, 6, kExtravascular,
       "Two-compartment Model with 1st Order Absorption",
       {3, 0},
       {{Coefficient("A", "A"), Rate("alpha", "alpha"), Coefficient("B", "B"), Rate("beta", "beta"),
         Rate("Ka", "ka")}}},
      {10, kIntravenous, K::MichaelisMenten, 3, 1, kNoModel, 1, false, false, kNoModel, 0, 3,
       kIntravenous,
       "1-compartment Nonlinear Pharmacokinetics , i.v. Injection",
       {0, 0},
       {{kVmax, kKm, {"V", U::Volume, R::Volume, "V"}}}},
      {11, kInfusion, K::MichaelisMenten, 3, 1, kNoModel, 1, false, false, kNoModel, 0, 3,
       kInfusion,
       "1-compartment Nonlinear Pharmacokinetics , i.v. Infusion",
       {0, 0},
       {{kVmax, kKm, {"V", U::Volume, R::Volume, "V"}}}},
      {12, kExtravascular, K::MichaelisMenten, 4, 1, kNoModel, 1, false, false, kNoModel, 0, 3,
       kExtravascular,
       "1-compartment Nonlinear Pharmacokinetics, 1st Absorption",
       {0, 0},
       {{kVmax, kKm, {"V/f", U::Volume, R::Volume, "V"}, Rate("Ka", "Ka")}}},
  }};
}();
// clang-format on

// The row of model_no, or nullptr when it is no model (a record read from a damaged file may
// hold any number).
constexpr const ModelRow* FindModel(int model_no) {
  if (model_no < 1 || model_no > static_cast<int>(kModelCatalog.size())) return nullptr;
  return &kModelCatalog[static_cast<std::size_t>(model_no - 1)];
}

constexpr bool IsModel(int model_no) { return FindModel(model_no) != nullptr; }

constexpr bool IsMichaelisMentenModel(int model_no) {
  const ModelRow* row = FindModel(model_no);
  return row != nullptr && row->Kind == Kinetics::MichaelisMenten;
}

constexpr bool IsLinearModel(int model_no) {
  const ModelRow* row = FindModel(model_no);
  return row != nullptr && row->Kind == Kinetics::Linear;
}

constexpr bool HasLagTime(int model_no) {
  const ModelRow* row = FindModel(model_no);
  return row != nullptr && row->WithoutLag != kNoModel;
}

// The model without model_no's lag time; model_no itself when it has none.
constexpr int WithoutLagOf(int model_no) {
  return HasLagTime(model_no) ? FindModel(model_no)->WithoutLag : model_no;
}

// The model that has model_no's curve plus a lag time, or kNoModel.
constexpr int WithLagOf(int model_no) {
  for (const ModelRow& row : kModelCatalog)
    if (row.WithoutLag == model_no && model_no != kNoModel) return row.Number;
  return kNoModel;
}

// Whether model_no is a model of the route (its data and its dose are those of the route).
constexpr bool FitsRoute(int model_no, int route_code) {
  const ModelRow* row = FindModel(model_no);
  return row != nullptr && row->Route == route_code;
}

constexpr bool IsLinearModelOfRoute(int model_no, int route_code) {
  return IsLinearModel(model_no) && FitsRoute(model_no, route_code);
}

// The Michaelis-Menten model of a route (10, 11 or 12), or kNoModel for a route without one.
constexpr int MichaelisMentenModelOfRoute(int route_code) {
  for (const ModelRow& row : kModelCatalog)
    if (row.Route == route_code && row.Kind == Kinetics::MichaelisMenten) return row.Number;
  return kNoModel;
}

// The linear models an automatic computation fits for a route, one per compartment count:
// those of the route that are not the lag-free partner of another (model 7 and 9 are reached
// from 6 and 8). Empty for an unknown route.
struct RouteModels {
  std::array<int, kMaxModelParams> Models{};
  int Count = 0;
};
constexpr RouteModels LinearModelsOfRoute(int route_code) {
  RouteModels models;
  for (const ModelRow& row : kModelCatalog) {
    if (row.Route != route_code || row.Kind != Kinetics::Linear) continue;
    if (WithLagOf(row.Number) != kNoModel) continue;
    models.Models[static_cast<std::size_t>(models.Count++)] = row.Number;
  }
  return models;
}

// The compartment count of model_no; 0 for a number that is no model.
constexpr int CompartmentsOf(int model_no) {
  const ModelRow* row = FindModel(model_no);
  return row == nullptr ? 0 : row->Compartments;
}

// The plain name of model_no, or "" for a number that is no model.
std::string_view PlainModelName(int model_no);

}  // namespace felk
