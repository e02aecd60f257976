// The single-dose curve of a fitted record of models 1-9, scaled to another dose (and, for the
// infusion models, another infusion time), with its areas and its steady state under repeated
// doses in closed form.
#pragma once

#include <array>

#include "pk/regimen_model.h"
#include "study_files/results_file.h"

namespace felk {

class DoseCurve {
 public:
  // The record's curve belongs to `record_dose` given over `record_infusion`; the new dose is
  // `dose` over `infusion` (the same time unless the infusion is changed). Both doses above 0.
  DoseCurve(const ResultsRecord& record, double record_dose, double record_infusion, double dose,
            double infusion);

  // C1(s) at s after the dose: 0 before it and before a lag time, the record's curve scaled
  // after, never below 0.
  double At(double s) const;
  // The area under the curve from a to b (b may be infinite), 0 <= a <= b, in closed form.
  double Area(double a, double b) const;
  // The concentration at t in [0, tau] after the latest of infinitely many doses every tau:
  // the sum over the doses of every exponential term, C1 itself where a dose is still within
  // its lag or infusion time.
  double SteadyStateAt(double t, double tau) const;
  // An age past which all earlier doses of a regimen every tau together add less than 1e-15
  // of the curve's largest terms; infinite when a rate is not above 0.
  double NegligibleAge(double tau) const;
  // Every rate constant is above 0: the doses reach a steady state.
  bool Decays() const;
  const ExpTail& Tail() const { return tail_; }

 private:
  int model_ = 0;
  std::array<double, 7> p_{};  // p_[1..6]
  double infusion_ = 0;
  double scale_ = 1;
  double lag_ = 0;
  ExpTail tail_;  // coefficients already scaled
};

}  // namespace felk
