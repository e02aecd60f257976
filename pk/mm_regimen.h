// The Michaelis-Menten curve of a record (models 10-12) under repeated doses, integrated with
// the engine's Kutta-Merson integrator at its step tolerance. Between two events (a dose, the
// end of an infusion) the inputs are those of the engine's single-dose system with its time
// counted from the event: a bolus adds to the amount, infusions running together add their
// rates, and the absorption of every earlier dose goes on as one dose that decays with Ka.
#pragma once

#include "engine/michaelis_menten.h"
#include "study_files/results_file.h"

namespace felk {

class MmRegimenPass {
 public:
  // `doses` doses of `dose` every `tau` from time 0; `infusion` is the length of each infusion
  // (model 11).
  MmRegimenPass(const ResultsRecord& record, double dose, double infusion, double tau, int doses);

  // Carries the state to t, not before the pass's time. The doses before t are given, the one
  // at t only when `dose_at_t`. False, and the pass stops, when the integration fails.
  bool AdvanceTo(double t, bool dose_at_t);
  // The concentration at the pass's time, never below 0.
  double Concentration() const;
  double Time() const { return seg_start_ + local_; }
  bool Failed() const { return failed_; }

 private:
  double NextEvent() const;
  void ApplyEvent(double at);
  bool IntegrateTo(double local_end);

  MmSystem system_;
  int route_ = 0;
  double dose_ = 0, infusion_ = 0, tau_ = 0;
  int doses_ = 0;
  int next_dose_ = 0, next_end_ = 0;  // doses given, infusions ended
  double absorbing_ = 0;              // route 2: the dose still absorbing at seg_start_
  double seg_start_ = 0;              // the time of the last event
  float local_ = 0, y_ = 0;           // time since it, and the state
  bool failed_ = false;
};

}  // namespace felk
