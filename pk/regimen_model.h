// What a dosing regimen needs to know about a record's model: whether its curve is integrated
// (Michaelis-Menten) or a sum of exponentials, whether its doses are infusions, where its lag
// time is, and the exponential terms its single-dose curve decays by. Every question about a
// model that the regimen code asks is answered here, from the model catalog.
#pragma once

#include <array>

namespace felk {

// One term c e^(-k s) of a curve's exponential tail.
struct ExpTerm {
  double Coef = 0;
  double Rate = 0;
};

// The tail of a single-dose curve of models 1-9: for s >= Start the curve is the sum of
// Coef e^(-Rate (s - Start)) over its terms. Start is the lag time (models 6 and 8) or the
// infusion time (models 4 and 5), else 0. During an infusion (s < Start) the curve is the sum
// of Coef (1 - e^(-Rate s)) over the rising terms; before a lag time it is 0.
struct ExpTail {
  double Start = 0;
  int Count = 0;
  std::array<ExpTerm, 3> Terms{};
  int RiseCount = 0;
  std::array<ExpTerm, 2> Rise{};
};

// Models 10-12: no superposition, the doses are integrated.
bool RegimenIntegrated(int model_no);
// Models 4, 5 and 11: each dose is an infusion.
bool RegimenInfusion(int model_no);
// Models 1-12 can be simulated.
bool RegimenModelKnown(int model_no);
// The lag time of models 6 and 8 from p[1..n], else 0.
double RegimenLag(int model_no, const double* p);
// The route the Michaelis-Menten models integrate: 0 i.v. injection (model 10), 1 infusion
// (model 11), 2 extravascular (model 12).
int RegimenMmRoute(int model_no);
// The tail of models 1-9 with parameters p[1..n] and infusion time `infusion`.
ExpTail RegimenTail(int model_no, const double* p, double infusion);

}  // namespace felk
