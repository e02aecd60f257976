#include "pk/regimen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace felk {
namespace {

// The curves are summed in double precision from single-precision parameters.
constexpr double kClosedForm = 1E-9;
// The peak search walks a grid of 0.01 time units.
constexpr double kGrid = 0.01;
// The Kutta-Merson integration keeps each step's error estimate below 0.001.
constexpr double kIntegrated = 5E-3;

ResultsRecord Fit(int model, std::vector<float> params) {
  ResultsRecord r;
  r.RecordNo = 7;
  r.DataNo = 1;
  r.AlgorithmCode = kAlgorithmMarquardt;
  r.ModelNo = model;
  r.ParamCount = static_cast<int>(params.size());
  for (std::size_t k = 0; k < params.size(); ++k) r.Params[k] = params[k];
  return r;
}

CtRecord Data(float dose, float infusion = 0) {
  CtRecord d;
  d.Dose = dose;
  d.InfusionTime = infusion;
  d.PairCount = 10;
  return d;
}

RegimenRequest Request(double dose, double tau, int doses) {
  RegimenRequest r;
  r.Dose = dose;
  r.Tau = tau;
  r.Doses = doses;
  return r;
}

Regimen Simulate(const ResultsRecord& rec, const CtRecord& data, const RegimenRequest& request) {
  Regimen out;
  const Status s = SimulateRegimen(rec, data, request, out);
  EXPECT_TRUE(s.ok) << s.message;
  return out;
}

// The point of the curve nearest t.
const RegimenPoint& Nearest(const Regimen& r, double t) {
  const RegimenPoint* best = &r.Points.front();
  for (const RegimenPoint& p : r.Points) {
    if (std::fabs(p.Time - t) < std::fabs(best->Time - t)) best = &p;
  }
  return *best;
}

double Rel(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1E-300); }

// The concentrations the curve gives at time t: one, or the trough and the value after a dose.
std::vector<double> ConcAt(const Regimen& r, double t) {
  std::vector<double> c;
  for (const RegimenPoint& p : r.Points) {
    if (std::fabs(p.Time - t) < 1E-12) c.push_back(p.Conc);
  }
  return c;
}

TEST(RegimenTest, OneCompartmentBolusMatchesTheGeometricSeries) {
  const float c0 = 10, k = 0.2f;
  const double tau = 8, r = std::exp(-double(k) * tau);
  // Twice the record's dose: twice its curve.
  const Regimen reg = Simulate(Fit(1, {c0, k}), Data(100), Request(200, tau, 20));
  EXPECT_FALSE(reg.Integrated);
  const IntervalValues& ss = *reg.Steady.Interval;
  EXPECT_LT(Rel(ss.Cmin, 2 * c0 * r / (1 - r)), kClosedForm);
  EXPECT_LT(Rel(ss.Cmax, 2 * c0 / (1 - r)), kClosedForm);
  EXPECT_EQ(ss.Tmax, 0);
  EXPECT_LT(Rel(ss.AucTau, 2 * c0 / double(k)), kClosedForm);
  EXPECT_LT(Rel(ss.Cavg, 2 * c0 / double(k) / tau), kClosedForm);
  EXPECT_LT(Rel(*ss.FluctuationPct, 100 * (2 * c0) / (2 * c0 / double(k) / tau)), kClosedForm);
  EXPECT_LT(Rel(*reg.Steady.AccumulationRatio, 1 / (1 - r)), kClosedForm);
  // Troughs Cmin,ss (1 - r^n) reach 90 % once r^n <= 0.1: n = 2 for k tau = 1.6.
  EXPECT_DOUBLE_EQ(*reg.Steady.TimeTo90Pct, 2 * tau);
  EXPECT_LT(Rel(reg.FirstDose.Cmax, 2 * c0), kClosedForm);
  EXPECT_LT(Rel(reg.FirstDose.Cmin, 2 * c0 * r), kClosedForm);

  // The curve: grid, each dose time twice (trough, then the jump), K tau + tau long.
  EXPECT_DOUBLE_EQ(reg.Points.back().Time, 21 * tau);
  const std::vector<double> at_tau = ConcAt(reg, tau);
  ASSERT_EQ(at_tau.size(), 2u);
  EXPECT_LT(Rel(at_tau[0], 2 * c0 * r), kClosedForm);
  EXPECT_LT(Rel(at_tau[1], 2 * c0 * (1 + r)), kClosedForm);
  ASSERT_EQ(reg.Doses.size(), 20u);
  EXPECT_DOUBLE_EQ(reg.Doses[19].PeakTime, 19 * tau);
  EXPECT_LT(Rel(reg.Doses[19].Peak, 2 * c0 * (1 - std::pow(r, 20)) / (1 - r)), kClosedForm);
  // After the last dose the curve only falls.
  const std::vector<double> end = ConcAt(reg, 21 * tau);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_LT(Rel(end[0], 2 * c0 * r * r * (1 - std::pow(r, 20)) / (1 - r)), kClosedForm);
}

// C after n doses, t after the last: A (e^(-ke t) (1 - re^n) / (1 - re) - e^(-ka t) ...).
double OralAfterDoses(double a, double ke, double ka, double tau, int n, double t) {
  const double re = std::exp(-ke * tau), ra = std::exp(-ka * tau);
  return a * (std::exp(-ke * t) * (1 - std::pow(re, n)) / (1 - re) -
              std::exp(-ka * t) * (1 - std::pow(ra, n)) / (1 - ra));
}

TEST(RegimenTest, OneCompartmentOralAtTheFirstAndTenthDose) {
  const float a = 8, ke = 0.1f, ka = 1.0f;
  const double tau = 12;
  const Regimen reg = Simulate(Fit(7, {a, ke, ka}), Data(300), Request(300, tau, 10));
  ASSERT_EQ(reg.Doses.size(), 10u);
  for (int n : {1, 10}) {
    const DoseRow& d = reg.Doses[static_cast<std::size_t>(n - 1)];
    // The peak where dC/dt = 0: ka e^(-ka t) (1 - ra^n)/(1 - ra) = ke e^(-ke t) (1 - re^n)/(1 - re).
    const double re = std::exp(-double(ke) * tau), ra = std::exp(-double(ka) * tau);
    const double tmax = std::log(ka * (1 - std::pow(ra, n)) / (1 - ra) /
                                 (ke * (1 - std::pow(re, n)) / (1 - re))) /
                        (ka - ke);
    SCOPED_TRACE(n);
    EXPECT_DOUBLE_EQ(d.DoseTime, (n - 1) * tau);
    EXPECT_NEAR(d.PeakTime - d.DoseTime, tmax, kGrid);
    EXPECT_LT(Rel(d.Peak, OralAfterDoses(a, ke, ka, tau, n, tmax)), 1E-5);
    EXPECT_LT(Rel(d.Trough, OralAfterDoses(a, ke, ka, tau, n, tau)), kClosedForm);
    const RegimenPoint& mid = Nearest(reg, d.DoseTime + 5);
    EXPECT_EQ(mid.DoseNo, n);
    EXPECT_LT(Rel(mid.Conc, OralAfterDoses(a, ke, ka, tau, n, mid.Time - d.DoseTime)),
              kClosedForm);
  }
  // No jump at an oral dose: one point per dose time.
  EXPECT_EQ(ConcAt(reg, tau).size(), 1u);
  const double first_tmax = std::log(double(ka) / ke) / (ka - ke);
  EXPECT_NEAR(reg.FirstDose.Tmax, first_tmax, kGrid);
  EXPECT_LT(Rel(reg.FirstDose.AucTau, a * ((1 - std::exp(-ke * tau)) / ke -
                                           (1 - std::exp(-ka * tau)) / ka)),
            kClosedForm);
  EXPECT_LT(Rel(reg.Steady.Interval->Cmin, OralAfterDoses(a, ke, ka, tau, 100000, tau)), 1E-9);
}

TEST(RegimenTest, EachDoseKeepsItsLagTime) {
  const float a = 5, ke = 0.15f, ka = 1.2f, lag = 0.75f;
  const double tau = 6;
  const Regimen reg = Simulate(Fit(6, {a, ke, ka, lag}), Data(50), Request(50, tau, 8));
  auto single = [&](double s) {
    return s < lag ? 0 : a * (std::exp(-ke * (s - lag)) - std::exp(-ka * (s - lag)));
  };
  // Within the second dose's lag only the first dose is seen.
  const RegimenPoint& within = Nearest(reg, tau + 0.5);
  EXPECT_EQ(within.DoseNo, 2);
  EXPECT_LT(Rel(within.Conc, single(within.Time)), kClosedForm);
  EXPECT_NEAR(reg.Doses[0].PeakTime, lag + std::log(double(ka) / ke) / (ka - ke), kGrid);
  // The second dose peaks where its rise meets the first dose's decline, both past their lag.
  const double re = std::exp(-ke * tau), ra = std::exp(-ka * tau);
  EXPECT_NEAR(reg.Doses[1].PeakTime - tau,
              lag + std::log(ka * (1 + ra) / (ke * (1 + re))) / (ka - ke), kGrid);
  // Steady state: the new dose adds nothing before its lag, so just after a dose the curve
  // still falls from the trough.
  const double trough = a * (std::exp(-ke * (tau - lag)) / (1 - re) -
                             std::exp(-ka * (tau - lag)) / (1 - ra));
  const IntervalValues& ss = *reg.Steady.Interval;
  EXPECT_LT(Rel(ss.Cmin, trough), kClosedForm);
  EXPECT_GT(ss.Tmax, lag);
  EXPECT_LT(Rel(ss.AucTau, a * (1 / double(ke) - 1 / double(ka))), kClosedForm);
}

TEST(RegimenTest, InfusionsOfAnotherLengthKeepTheirArea) {
  // The record's 1 h infusion of 100; each regimen dose runs 2 h at half the rate.
  const float a = 4, k = 0.3f;
  const double tau = 8, tinf = 2;
  RegimenRequest request = Request(100, tau, 12);
  request.Infusion = tinf;
  const Regimen reg = Simulate(Fit(4, {a, k}), Data(100, 1), request);
  const double half = a / 2.0, r = std::exp(-k * tau);
  const double cmax = half * (1 - std::exp(-k * tinf)) / (1 - r);
  const IntervalValues& ss = *reg.Steady.Interval;
  EXPECT_NEAR(ss.Tmax, tinf, kGrid);
  EXPECT_LT(Rel(ss.Cmax, cmax), 1E-4);
  EXPECT_LT(Rel(ss.Cmin, cmax * std::exp(-k * (tau - tinf))), kClosedForm);
  EXPECT_LT(Rel(ss.AucTau, a * 1.0), kClosedForm);  // A T of the record's own infusion
  EXPECT_LT(Rel(reg.FirstDose.Cmax, half * (1 - std::exp(-k * tinf))), 1E-4);
  EXPECT_NEAR(reg.Doses[3].PeakTime, 3 * tau + tinf, kGrid);
  EXPECT_DOUBLE_EQ(reg.Infusion, tinf);
}

TEST(RegimenTest, SuperpositionApproachesTheClosedFormSteadyState) {
  struct Case {
    const char* what;
    ResultsRecord record;
    CtRecord data;
  };
  // Every 12 h; the infusion and the lag time outlast the interval, so doses overlap.
  const Case cases[] = {
      {"two compartments, oral", Fit(9, {6, 0.9f, 2, 0.12f, 1.8f}), Data(100)},
      {"two compartments, 15 h infusions", Fit(5, {3, 0.8f, 1, 0.1f}), Data(100, 15)},
      {"two compartments, oral, lag 13 h", Fit(8, {6, 0.9f, 2, 0.12f, 1.8f, 13}), Data(100)},
  };
  const double tau = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const IntervalValues ss = *Simulate(c.record, c.data, Request(100, tau, 1)).Steady.Interval;
    double previous = INFINITY;
    for (int doses : {2, 5, 10, 20, 40, 80}) {
      const Regimen reg = Simulate(c.record, c.data, Request(100, tau, doses));
      const DoseRow& last = reg.Doses.back();
      const double error = Rel(last.Trough, ss.Cmin) + Rel(last.Peak, ss.Cmax);
      SCOPED_TRACE(doses);
      // Closer with every dose, down to the rounding of doubles.
      EXPECT_TRUE(error < previous || error < 1E-13) << error << " after " << previous;
      previous = error;
    }
    EXPECT_LT(previous, 1E-9);
  }
}

// An independent integration of dC/dt = -Vm C / (Km + C) + inputs in double precision by the
// classical Runge-Kutta scheme with a fine fixed step: the values of interval n.
struct FineInterval {
  double cmax = 0, tmax = 0, cmin = 0, auc = 0;
};
FineInterval FineIntegration(int model, const std::vector<double>& q, double dose, double tau,
                             double tinf, int n) {
  const double vm = q[0], km = q[1], v = q[2], ka = model == 12 ? q[3] : 0;
  auto input = [&](double t) {
    double in = 0;
    for (int i = 0; i < n && i * tau <= t; ++i) {
      const double s = t - i * tau;
      if (model == 11 && s < tinf) in += dose / (v * tinf);
      if (model == 12) in += ka * dose * std::exp(-ka * s) / v;
    }
    return in;
  };
  auto rate = [&](double t, double c) { return -vm * c / (km + c) + input(t); };
  const int steps = 20000;
  const double h = tau / steps;
  double c = 0;
  FineInterval f;
  for (int i = 0; i < n; ++i) {
    if (model == 10) c += dose / v;
    const double t0 = i * tau;
    f = FineInterval{c, 0, 0, 0};
    for (int s = 0; s < steps; ++s) {
      const double t = t0 + s * h;
      const double k1 = rate(t, c), k2 = rate(t + h / 2, c + h / 2 * k1),
                   k3 = rate(t + h / 2, c + h / 2 * k2), k4 = rate(t + h, c + h * k3);
      const double next = c + h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
      f.auc += h / 2 * (c + next);
      c = next;
      if (c > f.cmax) {
        f.cmax = c;
        f.tmax = (s + 1) * h;
      }
    }
    f.cmin = c;
  }
  return f;
}

TEST(RegimenTest, MichaelisMentenSteadyStateAgreesWithAFinerIntegration) {
  struct Case {
    int model;
    std::vector<float> q;  // Vm, Km, V (, Ka)
    float tinf;
  };
  const Case cases[] = {
      {10, {2.0f, 4.0f, 20.0f}, 0},
      {11, {2.0f, 4.0f, 20.0f}, 1.5f},
      {11, {2.0f, 4.0f, 20.0f}, 15.0f},  // each infusion outlasts the interval
      {12, {2.0f, 4.0f, 20.0f, 1.1f}, 0},
  };
  const double dose = 300, tau = 12;
  const int doses = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const Regimen reg = Simulate(Fit(c.model, c.q), Data(100, c.tinf), Request(dose, tau, doses));
    EXPECT_TRUE(reg.Integrated);
    EXPECT_TRUE(reg.Steady.Reached);
    EXPECT_EQ(reg.Steady.FromDose, doses);
    const std::vector<double> q(c.q.begin(), c.q.end());
    const FineInterval fine = FineIntegration(c.model, q, dose, tau, c.tinf, doses);
    const IntervalValues& ss = *reg.Steady.Interval;
    EXPECT_LT(Rel(ss.Cmin, fine.cmin), kIntegrated);
    EXPECT_LT(Rel(ss.Cmax, fine.cmax), kIntegrated);
    EXPECT_NEAR(ss.Tmax, fine.tmax, 2 * kGrid);
    EXPECT_LT(Rel(ss.AucTau, fine.auc), kIntegrated);
    const FineInterval first = FineIntegration(c.model, q, dose, tau, c.tinf, 1);
    EXPECT_LT(Rel(reg.FirstDose.AucTau, first.auc), kIntegrated);
    // The curve's own points agree with the interval values.
    EXPECT_LT(Rel(ConcAt(reg, doses * tau)[0], ss.Cmin), kIntegrated);
  }
}

TEST(RegimenTest, MichaelisMentenDosesAboveTheCapacityReachNoSteadyState) {
  // 300 every 12 h is 25 an hour, above Vm V = 20 an hour: the amount grows without end.
  const Regimen reg =
      Simulate(Fit(10, {1.0f, 4.0f, 20.0f}), Data(100), Request(300, 12, 30));
  EXPECT_FALSE(reg.Steady.Reached);
  ASSERT_GE(reg.Doses.size(), 3u);
  EXPECT_GT(reg.Doses.back().Trough, reg.Doses[reg.Doses.size() - 2].Trough);
  // A curve that ends within the first interval has no steady state to give.
  RegimenRequest short_curve = Request(300, 12, 30);
  short_curve.Until = 6;
  const Regimen early = Simulate(Fit(10, {2.0f, 4.0f, 20.0f}), Data(100), short_curve);
  EXPECT_FALSE(early.Steady.Interval);
  EXPECT_FALSE(early.Steady.Reached);
  EXPECT_GT(early.FirstDose.AucTau, 0);
}

TEST(RegimenTest, BadRequestsAreRefusedWithTheirReason) {
  const ResultsRecord oral = Fit(7, {8, 0.1f, 1.0f});
  ResultsRecord moments = oral;
  moments.AlgorithmCode = kAlgorithmMoments;
  ResultsRecord failed = oral;
  failed.AlgorithmCode = kAlgorithmFailed;
  ResultsRecord empty;
  empty.RecordNo = 7;
  const ResultsRecord rising = Fit(7, {8, -0.1f, 1.0f});
  auto with = [](std::function<void(RegimenRequest&)> change) {
    RegimenRequest r = Request(100, 12, 5);
    change(r);
    return r;
  };
  const auto plain = with([](RegimenRequest&) {});
  struct Row {
    const char* why;
    ResultsRecord record;
    CtRecord data;
    RegimenRequest request;
    const char* message;
  };
  const Row rows[] = {
      {"tau 0", oral, Data(100), with([](auto& r) { r.Tau = 0; }), "tau must be above 0"},
      {"tau below 0", oral, Data(100), with([](auto& r) { r.Tau = -12; }), "tau must be above 0"},
      {"no doses", oral, Data(100), with([](auto& r) { r.Doses = 0; }),
       "the number of doses must be 1 or more"},
      {"negative dose", oral, Data(100), with([](auto& r) { r.Dose = -1; }),
       "the dose must not be negative"},
      {"moments", moments, Data(100), plain, "record 7 holds statistical moments, not a fit"},
      {"failed fit", failed, Data(100), plain, "record 7 holds a failed fit"},
      {"data only", empty, Data(100), plain, "record 7 holds no fitted model"},
      {"too many points", oral, Data(100), with([](auto& r) { r.Step = 1E-5; }),
       "a step of 1e-05 over 72 gives 7200016 points, more than 1000000"},
      {"infusion of an oral model", oral, Data(100), with([](auto& r) { r.Infusion = 1; }),
       "model 7 gives no infusion: an infusion time is for models 4, 5 and 11"},
      {"infusion model without a time", Fit(4, {4, 0.3f}), Data(100), plain,
       "record 7: its data have no infusion time; give one"},
      {"data dose 0", oral, Data(0), plain,
       "record 7: the dose of its data is 0, so its curve cannot be scaled"},
      {"a rate below 0", rising, Data(100), plain,
       "record 7: a rate constant of 0 or below reaches no steady state"},
      {"Michaelis-Menten Km 0", Fit(10, {2, 0, 20}), Data(100), plain,
       "record 7: its Michaelis-Menten parameters must be above 0"},
  };
  for (const Row& row : rows) {
    Regimen out;
    const Status s = SimulateRegimen(row.record, row.data, row.request, out);
    EXPECT_FALSE(s.ok) << row.why;
    EXPECT_EQ(s.message, row.message) << row.why;
  }
}

}  // namespace
}  // namespace felk
