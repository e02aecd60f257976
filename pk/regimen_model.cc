#include "pk/regimen_model.h"

#include <cmath>

#include "engine/model_catalog.h"

namespace felk {

bool RegimenIntegrated(int model_no) { return IsMichaelisMentenModel(model_no); }

bool RegimenInfusion(int model_no) { return FitsRoute(model_no, kInfusion); }

bool RegimenModelKnown(int model_no) { return IsModel(model_no); }

double RegimenLag(int model_no, const double* p) {
  const ModelRow* row = FindModel(model_no);
  if (row == nullptr) return 0;
  for (int k = 0; k < row->ParamCount; ++k) {
    if (row->Params[static_cast<std::size_t>(k)].Role == ParamRole::LagTime) return p[k + 1];
  }
  return 0;
}

int RegimenMmRoute(int model_no) {
  const ModelRow* row = FindModel(model_no);
  return row == nullptr ? kIntravenous : row->Route;
}

// The terms from the parameters' roles: each coefficient with the rate after it; a rate with no
// coefficient of its own is the absorption, whose coefficient makes the curve 0 at the dose.
ExpTail RegimenTail(int model_no, const double* p, double infusion) {
  ExpTail tail;
  const ModelRow* row = FindModel(model_no);
  if (row == nullptr || row->Kind != Kinetics::Linear) return tail;
  const bool infused = row->Route == kInfusion;
  if (infused) tail.Start = infusion;
  double coefficients = 0, coefficient = 0;
  bool pending = false;
  for (int k = 0; k < row->ParamCount; ++k) {
    const double v = p[k + 1];
    switch (row->Params[static_cast<std::size_t>(k)].Role) {
      case ParamRole::LagTime:
        tail.Start = v;
        break;
      case ParamRole::Coefficient:
        coefficient = v;
        pending = true;
        break;
      case ParamRole::Rate:
        if (!pending) {
          tail.Terms[tail.Count++] = {-coefficients, v};
        } else if (infused) {
          // After the infusion A (1 - e^(-k t)) falls from A (1 - e^(-k T)).
          tail.Terms[tail.Count++] = {coefficient * -std::expm1(-v * infusion), v};
          tail.Rise[tail.RiseCount++] = {coefficient, v};
        } else {
          tail.Terms[tail.Count++] = {coefficient, v};
        }
        coefficients += pending ? coefficient : 0;
        pending = false;
        break;
      default:
        break;
    }
  }
  return tail;
}

}  // namespace felk
