// The curves of models 1-9 in double precision with the model fixed at compile time, for the
// double-precision finish. A point's exponentials are computed once and shared by the curve,
// its gradient and the rule before the lag time. Every value is the one that model_formulas.h
// gives in double, bit for bit: the same operations in the same order.
#pragma once

#include <array>

#include "engine/model_formulas.h"

namespace felk::double_curves {

// The parameter count of a linear model, and how many exponentials a point of it needs.
constexpr int ParamCountOf(int model) {
  constexpr std::array<int, 10> kCounts = {0, 2, 4, 6, 2, 4, 4, 3, 6, 5};
  return kCounts[static_cast<std::size_t>(model)];
}
constexpr int ExpCountOf(int model) {
  constexpr std::array<int, 10> kCounts = {0, 1, 2, 3, 2, 4, 2, 2, 3, 3};
  return kCounts[static_cast<std::size_t>(model)];
}
constexpr bool HasLag(int model) { return model == 6 || model == 8; }
constexpr bool IsInfusion(int model) { return model == 4 || model == 5; }

// The indices of the rate constants and of the lag time (0: none) of model 1-9.
template <int Model>
constexpr auto RatesOf() {
  if constexpr (Model <= 3) {
    std::array<int, Model> rates{};
    for (int k = 0; k < Model; ++k) rates[static_cast<std::size_t>(k)] = 2 * k + 2;
    return rates;
  } else if constexpr (Model == 4) {
    return std::array<int, 1>{2};
  } else if constexpr (Model == 5) {
    return std::array<int, 2>{2, 4};
  } else if constexpr (Model == 6 || Model == 7) {
    return std::array<int, 2>{2, 3};
  } else {
    return std::array<int, 3>{2, 4, 5};
  }
}
template <int Model>
constexpr int LagOf() {
  return Model == 6 ? 4 : Model == 8 ? 6 : 0;
}
// The number of exponential terms (compartments) of model 1-9.
template <int Model>
constexpr int TermCountOf() {
  return Model <= 3 ? Model : Model == 5 || Model >= 8 ? 2 : 1;
}

// The fitters' exponent guard (models.h ExponentOverflows) for p in double precision, as they
// take it in single: p rounded to float, and some rate's exponent below -30 at the last
// sampling time, or with a lag time at the first, where the time since the lag can be negative.
template <int Model, class Params>
inline bool ExponentOverflows(const Params& p, float first_time, float last_time) {
  constexpr float kExponentLimit = -30.0f;
  constexpr int lag = LagOf<Model>();
  const float t = lag != 0 ? first_time - static_cast<float>(p[lag]) : last_time;
  bool overflow = false;
  for (int j : RatesOf<Model>())
    overflow = overflow || t * static_cast<float>(p[j]) < kExponentLimit;
  return overflow;
}

// What a point of the curve keeps between its value and its gradient. Left uninitialised:
// Exponents and TakeExponentials (or Terms) write every member, and the finish keeps two curves
// of these per fit.
template <int Model>
struct PointTerms {
  double Time;  // t, or t - lag of the models with lag
  std::array<double, ExpCountOf(Model)> E;
};

// The exponents of the point at time t, in the order of Terms below, into x[0..ExpCountOf);
// terms.Time is set. An exponent that is not needed (after the infusion, before its end) is 0.
template <int Model, class Params>
inline void Exponents(const Params& p, double t, double infusion_time, PointTerms<Model>& terms,
                      double* x) {
  if constexpr (Model <= 3) {
    terms.Time = t;
    for (int k = 0; k < Model; ++k) x[k] = -p[2 * k + 2] * t;
  } else if constexpr (IsInfusion(Model)) {
    terms.Time = t;
    for (int k = 0; k < Model - 3; ++k) {
      const double rate = p[2 * k + 2];
      x[2 * k] = -rate * t;
      x[2 * k + 1] = t < infusion_time ? 0.0 : -rate * (t - infusion_time);
    }
  } else if constexpr (Model == 6 || Model == 7) {
    const double tau = Model == 6 ? t - p[4] : t;
    terms.Time = tau;
    x[0] = -p[2] * tau;
    x[1] = -p[3] * tau;
  } else {
    const double tau = Model == 8 ? t - p[6] : t;
    terms.Time = tau;
    x[0] = -p[2] * tau;
    x[1] = -p[4] * tau;
    x[2] = -p[5] * tau;
  }
}

// The exponentials e of those exponents (formulas::Exp<double> of each) into the terms.
template <int Model>
inline void TakeExponentials(double infusion_time, const double* e, PointTerms<Model>& terms) {
  for (int k = 0; k < ExpCountOf(Model); ++k) terms.E[k] = e[k];
  if constexpr (IsInfusion(Model)) {
    if (terms.Time < infusion_time)
      for (int k = 0; k < Model - 3; ++k) terms.E[2 * k + 1] = 0.0;
  }
}

// The exponentials of the point at time t: e^(-rate tau) for each rate in the order of the
// rates; for infusion, e^(-k t) and, from the end of the infusion on, e^(-k (t - T)) of each
// term.
template <int Model, class Params>
inline void Terms(const Params& p, double t, double infusion_time, PointTerms<Model>& terms) {
  std::array<double, ExpCountOf(Model)> x;
  Exponents<Model>(p, t, infusion_time, terms, x.data());
  for (double& v : x) v = formulas::Exp<double>(v);
  TakeExponentials<Model>(infusion_time, x.data(), terms);
}

// d[1..n] as formulas::UnclippedGradient gives them.
template <int Model, class Params, class Row>
inline void Gradient(const Params& p, double infusion_time, const PointTerms<Model>& terms,
                     Row& d) {
  const double t = terms.Time;
  if constexpr (Model <= 3) {
    for (int k = 0; k < Model; ++k) {
      const double e = terms.E[k];
      d[2 * k + 1] = e;
      d[2 * k + 2] = -t * p[2 * k + 1] * e;
    }
  } else if constexpr (IsInfusion(Model)) {
    for (int k = 0; k < Model - 3; ++k) {
      const double amplitude = p[2 * k + 1];
      const double now = terms.E[2 * k];
      if (t < infusion_time) {
        d[2 * k + 1] = 1.0 - now;
        d[2 * k + 2] = amplitude * t * now;
      } else {
        const double after = terms.E[2 * k + 1];
        d[2 * k + 1] = after - now;
        d[2 * k + 2] = amplitude * ((infusion_time - t) * after + t * now);
      }
    }
  } else if constexpr (Model == 6 || Model == 7) {
    const double e2 = terms.E[0], e3 = terms.E[1];
    d[1] = e2 - e3;
    d[2] = -t * p[1] * e2;
    d[3] = t * p[1] * e3;
    if constexpr (Model == 6) d[4] = p[1] * (p[2] * e2 - p[3] * e3);
  } else {
    const double e2 = terms.E[0], e4 = terms.E[1], e5 = terms.E[2];
    d[1] = e2 - e5;
    d[2] = -t * p[1] * e2;
    d[3] = e4 - e5;
    d[4] = -t * p[3] * e4;
    d[5] = (p[1] + p[3]) * t * e5;
    if constexpr (Model == 8)
      d[6] = p[1] * p[2] * e2 + p[3] * p[4] * e4 - (p[1] + p[3]) * p[5] * e5;
  }
}

// The curve as formulas::ConcentrationFromGradient gives it: the sum of each coefficient times
// its own derivative column.
template <int Model, class Params>
inline double Value(const Params& p, double infusion_time, const PointTerms<Model>& terms) {
  double c = 0;
  if constexpr (Model <= 3) {
    for (int k = 0; k < Model; ++k) c += p[2 * k + 1] * terms.E[k];
  } else if constexpr (IsInfusion(Model)) {
    const bool during = terms.Time < infusion_time;
    for (int k = 0; k < Model - 3; ++k) {
      const double now = terms.E[2 * k];
      c += p[2 * k + 1] * (during ? 1.0 - now : terms.E[2 * k + 1] - now);
    }
  } else if constexpr (Model == 6 || Model == 7) {
    c += p[1] * (terms.E[0] - terms.E[1]);
  } else {
    c += p[1] * (terms.E[0] - terms.E[2]);
    c += p[3] * (terms.E[1] - terms.E[2]);
  }
  return c;
}

// The curve before the lag time as formulas::UnclippedConcentration gives it, of a model with
// lag; its sign is what the lag rule asks.
template <int Model, class Params>
inline double LagRuleValue(const Params& p, const PointTerms<Model>& terms) {
  static_assert(HasLag(Model));
  if constexpr (Model == 6) {
    return p[1] * (terms.E[0] - terms.E[1]);
  } else {
    return p[1] * terms.E[0] + p[3] * terms.E[1] - (p[1] + p[3]) * terms.E[2];
  }
}

}  // namespace felk::double_curves
