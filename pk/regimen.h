// A dosing regimen from a fitted record: K doses of D every tau, simulated by superposition of
// the record's curve (models 1-9) or by integration through the doses (models 10-12), with the
// values of the first dosing interval and of the steady state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"
#include "study_files/data_file.h"
#include "study_files/results_file.h"

namespace felk {

struct RegimenRequest {
  double Dose = 0;  // in the study's dose unit
  double Tau = 0;   // the dosing interval
  int Doses = 0;    // K
  std::optional<double> Infusion;  // each dose's infusion time, instead of the record's
  std::optional<double> Until;     // the curve's end; K tau + tau unless given
  std::optional<double> Step;      // the curve's step; tau / 100 unless given
};

// The most points a curve may have.
inline constexpr double kMaxRegimenPoints = 1E6;

struct RegimenPoint {
  double Time = 0;
  double Conc = 0;
  int DoseNo = 0;  // the doses given by Time (the dose at Time counted, except at a trough)
};

// One dosing interval, from a dose to the time of the next.
struct IntervalValues {
  double Cmax = 0;
  double Tmax = 0;  // after the interval's dose
  double Cmin = 0;  // the trough at the interval's end, just before the next dose
  double AucTau = 0;
  double Cavg = 0;  // AucTau / tau
  std::optional<double> FluctuationPct;  // 100 (Cmax - Cmin) / Cavg; none when Cavg is 0
};

struct DoseRow {
  int DoseNo = 0;
  double DoseTime = 0;
  double PeakTime = 0;  // on the clock of the regimen
  double Peak = 0;
  double Trough = 0;  // at DoseTime + tau
};

struct SteadyState {
  std::optional<IntervalValues> Interval;  // none when no whole interval was simulated
  std::optional<double> AccumulationRatio;  // AucTau,ss / AUC(0-tau) of the first dose
  std::optional<double> TimeTo90Pct;  // until a trough reaches 90 % of the steady-state trough
  bool Reached = true;                // always for the closed form
  int FromDose = 0;  // models 10-12: the dose whose interval gives the values
};

struct Regimen {
  bool Integrated = false;  // models 10-12: no superposition
  double Until = 0, Step = 0, Infusion = 0;
  std::vector<RegimenPoint> Points;
  std::vector<DoseRow> Doses;  // the doses given within the curve
  IntervalValues FirstDose;
  SteadyState Steady;
};

// Whether the request itself can be simulated: tau, doses, dose, the curve's end and step.
Status CheckRegimenRequest(const RegimenRequest& request);

// Whether `record` (with its data record) can give the regimen; the message says why not
// ("tau must be above 0", "record 7 holds statistical moments, not a fit").
Status CheckRegimen(const ResultsRecord& record, const CtRecord& data,
                    const RegimenRequest& request);

// Simulates a request that CheckRegimen accepts. Fails when the integration of models 10-12
// cannot go on.
Status SimulateRegimen(const ResultsRecord& record, const CtRecord& data,
                       const RegimenRequest& request, Regimen& regimen);

}  // namespace felk
