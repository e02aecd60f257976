// Which models the automatic computation fits for a route, and the texts it shows while it
// estimates them.
#pragma once

namespace felk::autocomp {

// The linear models of a route: the first model with its parameter count, the step to the next
// model (the parameter count grows by 2 with each step) and the last model.
struct LinearModelPlan {
  int FirstModel;
  int FirstParamCount;
  int Step;
  int LastModel;
};
const LinearModelPlan& LinearModelsOf(int route_code);

// The Michaelis-Menten model of a route: 10, 11 or 12.
inline int MichaelisMentenModelOf(int route_code) { return 10 + route_code; }

// "i.v. injection model", "constant i.v. infusion model" or "Extravenous Model".
const char* RouteModelTitle(int route_code);
// "one compartment model", "two compartment model" or "three compartment model" for models
// 1-9 (the extravascular models with two terms count as one compartment).
const char* CompartmentTitle(int model_no);

}  // namespace felk::autocomp
