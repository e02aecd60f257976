/*
 * Follows a Michaelis-Menten curve through repeated doses by integrating from one event to the
 * next. AdvanceTo takes the nearest dose or infusion end from NextEvent, integrates up to it, and
 * has ApplyEvent change the input and restart the local time at 0. Times must not decrease between
 * calls, and one failed integration ends the pass.
 */
#include "pk/mm_regimen.h"

#include <cmath>
#include <limits>

#include "pk/regimen_model.h"

namespace felk {

MmRegimenPass::MmRegimenPass(const ResultsRecord& record, double dose, double infusion,
                             double tau, int doses)
    : route_(RegimenMmRoute(record.ModelNo)), dose_(dose), infusion_(infusion), tau_(tau),
      doses_(doses) {
  system_.RouteCode = route_;
  for (int j = 1; j <= 4 && j <= record.ParamCount; ++j) system_.Q[j] = record.Params[j - 1];
  system_.InfusionTime = static_cast<float>(infusion);
  system_.Dose = 0;
}

double MmRegimenPass::NextEvent() const {
  double next = std::numeric_limits<double>::infinity();
  if (next_dose_ < doses_) next = next_dose_ * tau_;
  if (route_ == 1 && next_end_ < next_dose_) next = std::min(next, next_end_ * tau_ + infusion_);
  return next;
}

void MmRegimenPass::ApplyEvent(double at) {
  const double elapsed = at - seg_start_;
  const bool infusion_ends = route_ == 1 && next_end_ < next_dose_ &&
                             next_end_ * tau_ + infusion_ == at;
  const bool dose_given = next_dose_ < doses_ && next_dose_ * tau_ == at;
  if (infusion_ends) ++next_end_;
  if (dose_given) ++next_dose_;
  if (route_ == 0 && dose_given) y_ += static_cast<float>(dose_);
  // Infusions still running add up: with tau 12 and infusion 14, the second dose at 12 makes this
  // twice the dose until 14.
  if (route_ == 1) system_.Dose = static_cast<float>((next_dose_ - next_end_) * dose_);
  if (route_ == 2) {
    // What is left decays over the segment just ended before the new dose joins it undecayed.
    absorbing_ = absorbing_ * std::exp(-system_.Q[4] * elapsed) + (dose_given ? dose_ : 0);
    system_.Dose = static_cast<float>(absorbing_);
  }
  seg_start_ = at;
  local_ = 0;
}

bool MmRegimenPass::IntegrateTo(double local_end) {
  const float end = static_cast<float>(local_end);
  if (!(end > local_)) return true;
  // Integrates copies, so a failure leaves the pass at its last good time and state.
  float t0 = local_, y0 = y_;
  if (!MersonIntegrator(system_, end, t0, y0)) {
    failed_ = true;
    return false;
  }
  local_ = end;
  y_ = y0;
  return true;
}

bool MmRegimenPass::AdvanceTo(double t, bool dose_at_t) {
  if (failed_) return false;
  for (double e = NextEvent(); e < t || (e == t && dose_at_t); e = NextEvent()) {
    if (!IntegrateTo(e - seg_start_)) return false;
    ApplyEvent(e);
  }
  return IntegrateTo(t - seg_start_);
}

double MmRegimenPass::Concentration() const {
  // On route 0 the state is an amount, which Q[3] turns into a concentration.
  const double c = route_ == 0 ? y_ / static_cast<double>(system_.Q[3]) : y_;
  return c > 0 ? c : 0;
}

}  // namespace felk
