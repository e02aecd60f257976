// The texts the automatic computation shows while it estimates a route's models (which models
// it fits is the model catalog's LinearModelsOfRoute and MichaelisMentenModelOfRoute).
#pragma once

namespace felk::autocomp {

// "i.v. injection model", "constant i.v. infusion model" or "Extravenous Model".
const char* RouteModelTitle(int route_code);
// "one compartment model", "two compartment model" or "three compartment model" for models
// 1-9 (the extravascular models with two terms count as one compartment).
const char* CompartmentTitle(int model_no);

}  // namespace felk::autocomp
