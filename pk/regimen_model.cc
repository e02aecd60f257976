#include "pk/regimen_model.h"

#include <cmath>

#include "engine/models.h"

namespace felk {

bool RegimenIntegrated(int model_no) { return IsNonlinearModel(model_no); }

bool RegimenInfusion(int model_no) { return model_no == 4 || model_no == 5 || model_no == 11; }

bool RegimenModelKnown(int model_no) { return model_no >= 1 && model_no <= 12; }

double RegimenLag(int model_no, const double* p) {
  if (model_no == 6) return p[4];
  if (model_no == 8) return p[6];
  return 0;
}

int RegimenMmRoute(int model_no) { return model_no == 10 ? 0 : model_no == 11 ? 1 : 2; }

ExpTail RegimenTail(int model_no, const double* p, double infusion) {
  ExpTail tail;
  auto add = [&tail](double coef, double rate) { tail.Terms[tail.Count++] = {coef, rate}; };
  switch (model_no) {
    case 1:
    case 2:
    case 3:
      for (int k = 1; k < 2 * model_no; k += 2) add(p[k], p[k + 1]);
      break;
    case 4:
    case 5:
      // After the infusion A (1 - e^(-k t)) falls from A (1 - e^(-k T)).
      tail.Start = infusion;
      for (int k = 1; k < 2 * model_no - 6; k += 2) {
        add(p[k] * -std::expm1(-p[k + 1] * infusion), p[k + 1]);
        tail.Rise[tail.RiseCount++] = {p[k], p[k + 1]};
      }
      break;
    case 6:
    case 7:
      tail.Start = RegimenLag(model_no, p);
      add(p[1], p[2]);
      add(-p[1], p[3]);
      break;
    case 8:
    case 9:
      tail.Start = RegimenLag(model_no, p);
      add(p[1], p[2]);
      add(p[3], p[4]);
      add(-(p[1] + p[3]), p[5]);
      break;
    default:
      break;
  }
  return tail;
}

}  // namespace felk
