/*
 * Looks up the linear models to fit for a route and the titles shown for them, from constant
 * tables indexed by route code or model number.
 */
#include "compute/auto_models.h"

#include <array>

namespace felk::autocomp {
namespace {

// For the extravascular row the fits start at model 6 with 4 parameters, go on to model 8 with 6,
// and stop because 10 is past 8.
constexpr std::array<LinearModelPlan, 3> kPlans = {{
    {1, 2, 1, 3},  // i.v. injection: models 1, 2, 3
    {4, 2, 1, 5},  // i.v. infusion: models 4, 5
    {6, 4, 2, 8},  // extravascular: models 6 (or 7), 8 (or 9)
}};

constexpr std::array<const char*, 3> kRouteTitles = {
    "i.v. injection model", "constant i.v. infusion model", "Extravenous Model"};

// Compartments named for models 1 to 9.
constexpr std::array<int, 10> kNamedCompartments = {0, 1, 2, 3, 1, 2, 1, 1, 2, 2};
constexpr std::array<const char*, 4> kCompartmentTitles = {
    "", "one compartment model", "two compartment model", "three compartment model"};

// An unknown route code is treated as route 0, which keeps the table index in range.
int ClampRoute(int route_code) { return route_code < 0 || route_code > 2 ? 0 : route_code; }

}  // namespace

const LinearModelPlan& LinearModelsOf(int route_code) {
  return kPlans[static_cast<std::size_t>(ClampRoute(route_code))];
}

const char* RouteModelTitle(int route_code) {
  return kRouteTitles[static_cast<std::size_t>(ClampRoute(route_code))];
}

// The range check comes before the lookup, so Michaelis-Menten models get an empty title. Model 5
// maps to 2 and gives the two compartment title.
const char* CompartmentTitle(int model_no) {
  if (model_no < 1 || model_no > 9) return "";
  return kCompartmentTitles[static_cast<std::size_t>(
      kNamedCompartments[static_cast<std::size_t>(model_no)])];
}

}  // namespace felk::autocomp
