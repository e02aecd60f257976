#include "pk/regimen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <utility>

#include "pk/dose_curve.h"
#include "pk/grid_peak.h"
#include "pk/mm_regimen.h"
#include "pk/regimen_model.h"

namespace felk {
namespace {

// The peak search's grid: 0.01 time units from each dose, as the output program searches.
constexpr double kPeakGrid = 0.01;
// Subintervals of the area of one dosing interval of models 10-12 (Simpson's rule).
constexpr int kAreaSteps = 256;
// Models 10-12 are at steady state when the troughs, extrapolated as a geometric series,
// have less than this share left to change, or changed by less than the integrator resolves.
constexpr double kSteadyShare = 0.01;
constexpr double kResolvedShare = 1E-5;
// The linear troughs are summed dose by dose towards 90 % of the steady state for at most
// this many doses.
constexpr long kMaxTroughDoses = 10000000;
// Times within this share of tau of a dose time are the dose time.
constexpr double kSameTime = 1E-9;

std::string Text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", v);
  return buf;
}

std::string RecordName(const ResultsRecord& record) {
  return "record " + std::to_string(record.RecordNo);
}

double InfusionOf(const CtRecord& data, const RegimenRequest& request) {
  return request.Infusion ? *request.Infusion : data.InfusionTime;
}

double UntilOf(const RegimenRequest& r) { return r.Until ? *r.Until : (r.Doses + 1) * r.Tau; }
double StepOf(const RegimenRequest& r) { return r.Step ? *r.Step : r.Tau / 100; }

// The doses given by t: those at the times i tau <= t, i < K.
int DosesBy(double t, const RegimenRequest& r) {
  if (t < 0) return 0;
  double i = std::floor(t / r.Tau);  // the last dose time at or before t, up to rounding
  if ((i + 1) * r.Tau <= t) ++i;
  if (i * r.Tau > t) --i;
  return static_cast<int>(std::min<double>(r.Doses, i + 1));
}

// (time, doses given) of every point of the curve: the grid of the step, its end, each dose
// time (with the trough just before it where a dose makes the curve jump) and each peak time.
std::vector<RegimenPoint> PointTimes(const RegimenRequest& r, double until, double step,
                                     bool jumps, const std::vector<DoseRow>& doses) {
  std::vector<RegimenPoint> points;
  const double last = std::floor(until / step * (1 + 1E-12));
  for (double j = 0; j <= last; ++j) {
    double t = j * step;
    const double dose_time = std::round(t / r.Tau) * r.Tau;
    if (std::fabs(t - dose_time) <= kSameTime * r.Tau) t = dose_time;
    points.push_back({t, 0, DosesBy(t, r)});
  }
  if (last * step < until * (1 - 1E-12)) points.push_back({until, 0, DosesBy(until, r)});
  for (const DoseRow& d : doses) {
    points.push_back({d.DoseTime, 0, d.DoseNo});
    if (jumps && d.DoseNo > 1) points.push_back({d.DoseTime, 0, d.DoseNo - 1});
    if (d.PeakTime <= until) points.push_back({d.PeakTime, 0, d.DoseNo});
  }
  std::sort(points.begin(), points.end(), [](const RegimenPoint& a, const RegimenPoint& b) {
    return a.Time < b.Time || (a.Time == b.Time && a.DoseNo < b.DoseNo);
  });
  points.erase(std::unique(points.begin(), points.end(),
                           [](const RegimenPoint& a, const RegimenPoint& b) {
                             return a.Time == b.Time && a.DoseNo == b.DoseNo;
                           }),
               points.end());
  return points;
}

void Finish(IntervalValues& v, double tau) {
  v.Cavg = v.AucTau / tau;
  if (v.Cavg > 0) v.FluctuationPct = 100 * (v.Cmax - v.Cmin) / v.Cavg;
}

// The peak of `conc` on the grid from 0 to tau after a dose, by the walk's rule. Where the
// curve first falls (the earlier doses decline while this one is still within its lag time or
// slow to rise) the walk starts at the bottom of that fall; a peak below the value at the dose
// time leaves the peak there.
template <class F>
std::pair<double, double> IntervalPeak(const F& conc, double tau) {
  const double last = std::floor(tau / kPeakGrid * (1 + 1E-12));
  const double c0 = conc(0);
  double start = 0;
  if (last >= 1 && conc(kPeakGrid) < c0) {
    const GridPeak<double> bottom =
        FindGridPeak<double>([&](double j) { return c0 - conc(j * kPeakGrid); }, 1, last);
    start = bottom.Found ? bottom.Index : last;
  }
  const GridPeak<double> peak =
      FindGridPeak<double>([&](double j) { return conc(j * kPeakGrid); }, start, last);
  if (!peak.Found || !(peak.Value > c0)) return {0, c0};
  return {peak.Index * kPeakGrid, peak.Value};
}

// ---- Models 1-9: superposition of the record's curve.

class Superposition {
 public:
  Superposition(const DoseCurve& curve, double tau)
      : curve_(curve), tau_(tau), negligible_(curve.NegligibleAge(tau)) {}

  // The sum over the first `given` doses at t; the doses long past add nothing a double holds.
  double At(double t, int given) const {
    double c = 0;
    for (int i = given - 1; i >= 0; --i) {
      const double age = t - i * tau_;
      if (age > negligible_) break;
      c += curve_.At(age);
    }
    return c;
  }

 private:
  const DoseCurve& curve_;
  double tau_;
  double negligible_;
};

Status SimulateLinear(const ResultsRecord& record, const CtRecord& data, const RegimenRequest& r,
                      Regimen& out) {
  const DoseCurve curve(record, data.Dose, data.InfusionTime, r.Dose, out.Infusion);
  const Superposition sum(curve, r.Tau);
  const double tau = r.Tau;

  for (int k = 1; k <= DosesBy(out.Until, r); ++k) {
    DoseRow row;
    row.DoseNo = k;
    row.DoseTime = (k - 1) * tau;
    const auto [at, peak] = IntervalPeak([&](double s) { return sum.At(row.DoseTime + s, k); }, tau);
    row.PeakTime = row.DoseTime + at;
    row.Peak = peak;
    row.Trough = sum.At(row.DoseTime + tau, k);
    out.Doses.push_back(row);
  }
  out.Points = PointTimes(r, out.Until, out.Step, curve.At(0) > 0, out.Doses);
  for (RegimenPoint& p : out.Points) p.Conc = sum.At(p.Time, p.DoseNo);

  IntervalValues& first = out.FirstDose;
  std::tie(first.Tmax, first.Cmax) = IntervalPeak([&](double s) { return curve.At(s); }, tau);
  first.Cmin = curve.At(tau);
  first.AucTau = curve.Area(0, tau);
  Finish(first, tau);

  IntervalValues ss;
  std::tie(ss.Tmax, ss.Cmax) =
      IntervalPeak([&](double s) { return curve.SteadyStateAt(s, tau); }, tau);
  ss.Cmin = curve.SteadyStateAt(tau, tau);
  ss.AucTau = curve.Area(0, INFINITY);
  Finish(ss, tau);
  out.Steady.Interval = ss;
  if (first.AucTau > 0) out.Steady.AccumulationRatio = ss.AucTau / first.AucTau;
  // The trough after n doses is the sum of C1 at tau, 2 tau, ... n tau.
  double trough = 0;
  for (long n = 1; n <= kMaxTroughDoses; ++n) {
    trough += curve.At(n * tau);
    if (trough >= 0.9 * ss.Cmin) {
      out.Steady.TimeTo90Pct = n * tau;
      break;
    }
  }
  return Status::Ok();
}

// ---- Models 10-12: integration through the doses.

Status IntegrationFailed(const MmRegimenPass& pass) {
  return Status::Error("the Michaelis-Menten integration failed at time " + Text(pass.Time()));
}

// The troughs reached a steady state: see kSteadyShare.
bool TroughsSteady(const std::vector<double>& troughs) {
  const std::size_t n = troughs.size();
  if (n < 3) return false;
  const double x = troughs[n - 1], d1 = x - troughs[n - 2], d0 = troughs[n - 2] - troughs[n - 3];
  if (!(x > 0)) return false;
  if (std::fabs(d1) <= kResolvedShare * x) return true;
  const double q = d1 / d0;
  if (!(q >= 0 && q < 1)) return false;
  return std::fabs(d1) * q / (1 - q) <= kSteadyShare * x;
}

// The curve of one dosing interval at s after its dose, for the peak search: integrated
// forward from the state at the dose, and again from there when the search steps back.
class IntegratedInterval {
 public:
  IntegratedInterval(const MmRegimenPass& at_dose, double start)
      : at_dose_(at_dose), start_(start), pass_(at_dose) {}

  double operator()(double s) const {
    if (s < last_) pass_ = at_dose_;
    last_ = s;
    if (!pass_.AdvanceTo(start_ + s, false)) failed_ = true;
    return pass_.Concentration();
  }
  bool Failed() const { return failed_; }
  const MmRegimenPass& Pass() const { return pass_; }

 private:
  const MmRegimenPass& at_dose_;
  double start_;
  mutable MmRegimenPass pass_;
  mutable double last_ = 0;
  mutable bool failed_ = false;
};

Status SimulateIntegrated(const ResultsRecord& record, const RegimenRequest& r, Regimen& out) {
  const double tau = r.Tau;
  MmRegimenPass pass(record, r.Dose, out.Infusion, tau, r.Doses);
  std::vector<IntervalValues> intervals;
  std::vector<double> troughs;
  // Every dose given within the curve, the first one always, gets its whole interval.
  for (int k = 1; k <= DosesBy(out.Until, r); ++k) {
    const double start = (k - 1) * tau;
    if (!pass.AdvanceTo(start, true)) return IntegrationFailed(pass);
    const double c0 = pass.Concentration();
    const IntegratedInterval curve(pass, start);
    const auto [peak_at, peak] = IntervalPeak(curve, tau);
    if (curve.Failed()) return IntegrationFailed(curve.Pass());
    // Simpson's rule over the interval; the pass ends at the trough.
    const double h = tau / kAreaSteps;
    double area = c0;
    for (int m = 1; m <= kAreaSteps; ++m) {
      if (!pass.AdvanceTo(m == kAreaSteps ? start + tau : start + m * h, false))
        return IntegrationFailed(pass);
      const double c = pass.Concentration();
      area += (m == kAreaSteps ? 1 : m % 2 ? 4 : 2) * c;
    }
    IntervalValues v;
    v.Cmax = peak;
    v.Tmax = peak_at;
    v.Cmin = pass.Concentration();
    v.AucTau = area * h / 3;
    Finish(v, tau);
    intervals.push_back(v);
    troughs.push_back(v.Cmin);
    out.Doses.push_back({k, start, start + peak_at, peak, v.Cmin});
  }
  out.FirstDose = intervals.front();

  // The last whole interval within the curve gives the steady-state values.
  int whole = 0;
  for (const DoseRow& d : out.Doses) {
    if (d.DoseTime + tau <= out.Until * (1 + kSameTime)) whole = d.DoseNo;
  }
  SteadyState& ss = out.Steady;
  ss.Reached = false;
  if (whole > 0) {
    troughs.resize(static_cast<std::size_t>(whole));
    const IntervalValues& v = intervals[static_cast<std::size_t>(whole - 1)];
    ss.Interval = v;
    ss.FromDose = whole;
    ss.Reached = TroughsSteady(troughs);
    if (out.FirstDose.AucTau > 0) ss.AccumulationRatio = v.AucTau / out.FirstDose.AucTau;
    for (int k = 1; k <= whole; ++k) {
      if (troughs[static_cast<std::size_t>(k - 1)] >= 0.9 * v.Cmin) {
        ss.TimeTo90Pct = k * tau;
        break;
      }
    }
  }

  out.Points = PointTimes(r, out.Until, out.Step, RegimenMmRoute(record.ModelNo) == 0, out.Doses);
  MmRegimenPass curve(record, r.Dose, out.Infusion, tau, r.Doses);
  for (RegimenPoint& p : out.Points) {
    // The point counts the dose at its time unless it is the trough just before it.
    const bool dose_at_t = (p.DoseNo - 1) * tau == p.Time;
    if (!curve.AdvanceTo(p.Time, dose_at_t)) return IntegrationFailed(curve);
    p.Conc = curve.Concentration();
  }
  return Status::Ok();
}

}  // namespace

Status CheckRegimenRequest(const RegimenRequest& r) {
  if (!(r.Tau > 0) || !std::isfinite(r.Tau)) return Status::Error("tau must be above 0");
  if (r.Doses < 1) return Status::Error("the number of doses must be 1 or more");
  if (!(r.Dose >= 0) || !std::isfinite(r.Dose)) return Status::Error("the dose must not be negative");
  if (r.Until && !(*r.Until > 0)) return Status::Error("the curve's end must be above 0");
  if (r.Step && !(*r.Step > 0)) return Status::Error("the step must be above 0");
  if (r.Infusion && !(*r.Infusion > 0)) return Status::Error("the infusion time must be above 0");
  const double until = UntilOf(r), step = StepOf(r);
  const double points = std::floor(until / step) + 2 + 3.0 * DosesBy(until, r);
  if (!(points <= kMaxRegimenPoints))
    return Status::Error("a step of " + Text(step) + " over " + Text(until) + " gives " +
                         Text(points) + " points, more than 1000000");
  return Status::Ok();
}

Status CheckRegimen(const ResultsRecord& record, const CtRecord& data,
                    const RegimenRequest& request) {
  const RegimenRequest& r = request;
  if (Status s = CheckRegimenRequest(r); !s) return s;
  const std::string name = RecordName(record);
  const int model = record.ModelNo;
  if (record.AlgorithmCode == kAlgorithmMoments)
    return Status::Error(name + " holds statistical moments, not a fit");
  if (record.AlgorithmCode == kAlgorithmFailed) return Status::Error(name + " holds a failed fit");
  if (!record.HasResult() || !RegimenModelKnown(model))
    return Status::Error(name + " holds no fitted model");
  if (r.Infusion && !RegimenInfusion(model))
    return Status::Error("model " + std::to_string(model) +
                         " gives no infusion: an infusion time is for models 4, 5 and 11");
  if (RegimenInfusion(model) && !(InfusionOf(data, r) > 0))
    return Status::Error(name + ": its data have no infusion time; give one");
  if (RegimenIntegrated(model)) {
    for (int k = 0; k < record.ParamCount; ++k) {
      if (!(record.Params[k] > 0))
        return Status::Error(name + ": its Michaelis-Menten parameters must be above 0");
    }
  } else {
    if (!(data.Dose > 0))
      return Status::Error(name + ": the dose of its data is 0, so its curve cannot be scaled");
    const DoseCurve curve(record, data.Dose, data.InfusionTime, 1, InfusionOf(data, r));
    if (!curve.Decays())
      return Status::Error(name + ": a rate constant of 0 or below reaches no steady state");
  }
  return Status::Ok();
}

Status SimulateRegimen(const ResultsRecord& record, const CtRecord& data,
                       const RegimenRequest& request, Regimen& regimen) {
  if (Status s = CheckRegimen(record, data, request); !s) return s;
  regimen = Regimen{};
  regimen.Integrated = RegimenIntegrated(record.ModelNo);
  regimen.Until = UntilOf(request);
  regimen.Step = StepOf(request);
  regimen.Infusion = RegimenInfusion(record.ModelNo) ? InfusionOf(data, request) : 0;
  if (regimen.Integrated) return SimulateIntegrated(record, request, regimen);
  return SimulateLinear(record, data, request, regimen);
}

}  // namespace felk
