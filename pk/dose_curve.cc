#include "pk/dose_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/model_formulas.h"

namespace felk {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The share of the curve's scale below which earlier doses are left out of a sum.
constexpr double kNegligibleShare = 1E-15;

// (e^(-k a) - e^(-k b)) / k for 0 <= a <= b <= infinity.
double DecayArea(double k, double a, double b) {
  const double ea = std::exp(-k * a);
  const double eb = b == kInfinity ? 0 : std::exp(-k * b);
  return (ea - eb) / k;
}

}  // namespace

DoseCurve::DoseCurve(const ResultsRecord& record, double record_dose, double record_infusion,
                     double dose, double infusion)
    : model_(record.ModelNo), infusion_(infusion) {
  for (int k = 1; k <= kResultsParamPairs; ++k) p_[k] = record.Params[k - 1];
  scale_ = dose / record_dose;
  // An infusion's curve rises with its rate: the same dose over another time scales it by the
  // ratio of the times.
  if (RegimenInfusion(model_) && infusion != record_infusion) scale_ *= record_infusion / infusion;
  lag_ = RegimenLag(model_, p_.data());
  tail_ = RegimenTail(model_, p_.data(), infusion_);
  for (int j = 0; j < tail_.Count; ++j) tail_.Terms[j].Coef *= scale_;
  for (int j = 0; j < tail_.RiseCount; ++j) tail_.Rise[j].Coef *= scale_;
}

double DoseCurve::At(double s) const {
  if (s < 0 || s < lag_) return 0;
  const double c = scale_ * formulas::UnclippedConcentration<double>(model_, p_, s, infusion_);
  return c > 0 ? c : 0;
}

double DoseCurve::Area(double a, double b) const {
  double area = 0;
  const double start = tail_.Start;
  // Rising part of an infusion: Coef ((b - a) - (e^(-k a) - e^(-k b)) / k).
  if (a < start && tail_.RiseCount > 0) {
    const double to = std::min(b, start);
    for (int j = 0; j < tail_.RiseCount; ++j) {
      const ExpTerm& r = tail_.Rise[j];
      area += r.Coef * ((to - a) - DecayArea(r.Rate, a, to));
    }
  }
  if (b > start) {
    const double from = std::max(a, start) - start;
    const double to = b == kInfinity ? kInfinity : b - start;
    for (int j = 0; j < tail_.Count; ++j)
      area += tail_.Terms[j].Coef * DecayArea(tail_.Terms[j].Rate, from, to);
  }
  return area;
}

double DoseCurve::SteadyStateAt(double t, double tau) const {
  // Doses n >= m are past the tail's start for every t in [0, tau].
  const double m = tail_.Start > 0 ? std::ceil(tail_.Start / tau) : 0;
  double c = 0;
  for (double n = 0; n < m; ++n) c += At(t + n * tau);
  for (int j = 0; j < tail_.Count; ++j) {
    const ExpTerm& e = tail_.Terms[j];
    c += e.Coef * std::exp(-e.Rate * (t + m * tau - tail_.Start)) / -std::expm1(-e.Rate * tau);
  }
  return c;
}

bool DoseCurve::Decays() const {
  for (int j = 0; j < tail_.Count; ++j) {
    if (!(tail_.Terms[j].Rate > 0)) return false;
  }
  return tail_.Count > 0;
}

double DoseCurve::NegligibleAge(double tau) const {
  if (!Decays()) return kInfinity;
  double scale = 0;
  for (int j = 0; j < tail_.Count; ++j) {
    const ExpTerm& e = tail_.Terms[j];
    scale += std::fabs(e.Coef) / -std::expm1(-e.Rate * tau);
  }
  if (!(scale > 0)) return tail_.Start;
  // Each term's geometric sum from that age on is below its share of kNegligibleShare * scale.
  double age = tail_.Start;
  for (int j = 0; j < tail_.Count; ++j) {
    const ExpTerm& e = tail_.Terms[j];
    const double sum = std::fabs(e.Coef) / -std::expm1(-e.Rate * tau);
    if (sum == 0) continue;
    const double needed = std::log(sum * tail_.Count / (kNegligibleShare * scale)) / e.Rate;
    age = std::max(age, tail_.Start + needed);
  }
  return age;
}

}  // namespace felk
