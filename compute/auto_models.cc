/*
 * Looks up fixed display wording for a route and a linear model; both functions return string
 * literals, so the pointers stay valid for the whole run.
 */
#include "compute/auto_models.h"

#include <array>

#include "engine/model_catalog.h"

namespace felk::autocomp {
namespace {

constexpr std::array<const char*, 3> kRouteTitles = {
    "i.v. injection model", "constant i.v. infusion model", "Extravenous Model"};

constexpr std::array<const char*, 4> kCompartmentTitles = {
    "", "one compartment model", "two compartment model", "three compartment model"};

// A code outside 0 to 2, such as 3 or -1, reads as route 0, which keeps the table index in range.
int ClampRoute(int route_code) { return route_code < 0 || route_code > 2 ? 0 : route_code; }

}  // namespace

const char* RouteModelTitle(int route_code) {
  return kRouteTitles[static_cast<std::size_t>(ClampRoute(route_code))];
}

const char* CompartmentTitle(int model_no) {
  if (!IsLinearModel(model_no)) return "";
  return kCompartmentTitles[static_cast<std::size_t>(CompartmentsOf(model_no))];
}

}  // namespace felk::autocomp
