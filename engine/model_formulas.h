// The closed forms of models 1-9 and their partial derivatives, written once for any scalar
// type: the fitters evaluate them in float, the double-precision finish in double. p[1..n] are
// the model's parameters in the order of models.h, T the infusion time of models 4 and 5.
#pragma once

#include <cmath>
#include <type_traits>

namespace felk::formulas {

// e^x. Below the point where the single-precision exponential underflows to 0 the value is 0
// at once: the library takes a slow path there, and fast absorption or distribution terms meet
// it at every late sample.
template <class S>
S Exp(S x) {
  if constexpr (std::is_same_v<S, float>) {
    if (x < -104.0f) return 0.0f;
  } else {
    if (x < S(-746)) return S(0);
  }
  return std::exp(x);
}

// One infusion term P (1 - e^(-k t)) during the infusion, P (e^(-k (t - T)) - e^(-k t)) after.
template <class S>
S InfusionTerm(S amplitude, S rate, S t, S infusion_time) {
  if (t < infusion_time) return amplitude * (S(1) - Exp<S>(-rate * t));
  return amplitude * (Exp<S>(-rate * (t - infusion_time)) - Exp<S>(-rate * t));
}

// Derivatives of InfusionTerm with respect to its amplitude and rate.
template <class S>
void InfusionGradient(S amplitude, S rate, S t, S infusion_time, S& d_amp, S& d_rate) {
  if (t < infusion_time) {
    d_amp = S(1) - Exp<S>(-rate * t);
    d_rate = amplitude * t * Exp<S>(-rate * t);
  } else {
    const S after = Exp<S>(-rate * (t - infusion_time));
    d_amp = after - Exp<S>(-rate * t);
    d_rate = amplitude * ((infusion_time - t) * after + t * Exp<S>(-rate * t));
  }
}

// The curve before the clip of negative values; 0 for models outside 1-9.
template <class S, class Params>
S UnclippedConcentration(int model, const Params& p, S t, S infusion_time) {
  switch (model) {
    case 1:
      return p[1] * Exp<S>(-p[2] * t);
    case 2:
      return p[1] * Exp<S>(-p[2] * t) + p[3] * Exp<S>(-p[4] * t);
    case 3:
      return p[1] * Exp<S>(-p[2] * t) + p[3] * Exp<S>(-p[4] * t) + p[5] * Exp<S>(-p[6] * t);
    case 4:
      return InfusionTerm<S>(p[1], p[2], t, infusion_time);
    case 5:
      return InfusionTerm<S>(p[1], p[2], t, infusion_time) +
             InfusionTerm<S>(p[3], p[4], t, infusion_time);
    case 6: {
      const S tau = t - p[4];
      return p[1] * (Exp<S>(-p[2] * tau) - Exp<S>(-p[3] * tau));
    }
    case 7:
      return p[1] * (Exp<S>(-p[2] * t) - Exp<S>(-p[3] * t));
    case 8:
    case 9: {
      const S tau = model == 8 ? t - p[6] : t;
      return p[1] * Exp<S>(-p[2] * tau) + p[3] * Exp<S>(-p[4] * tau) -
             (p[1] + p[3]) * Exp<S>(-p[5] * tau);
    }
    default:
      return S(0);
  }
}

// Partial derivatives d[1..n] of the unclipped curve at t.
template <class S, class Params, class Gradient>
void UnclippedGradient(int model, const Params& p, S t, S infusion_time, Gradient& d) {
  switch (model) {
    case 1:
    case 2:
    case 3:
      // One (coefficient, rate) pair per compartment.
      for (int k = 1; k < 2 * model; k += 2) {
        const S e = Exp<S>(-p[k + 1] * t);
        d[k] = e;
        d[k + 1] = -t * p[k] * e;
      }
      break;
    case 4:
      InfusionGradient<S>(p[1], p[2], t, infusion_time, d[1], d[2]);
      break;
    case 5:
      InfusionGradient<S>(p[1], p[2], t, infusion_time, d[1], d[2]);
      InfusionGradient<S>(p[3], p[4], t, infusion_time, d[3], d[4]);
      break;
    case 6: {
      const S tau = t - p[4];
      const S e2 = Exp<S>(-p[2] * tau);
      const S e3 = Exp<S>(-p[3] * tau);
      d[1] = e2 - e3;
      d[2] = -tau * p[1] * e2;
      d[3] = tau * p[1] * e3;
      d[4] = p[1] * (p[2] * e2 - p[3] * e3);
      break;
    }
    case 7: {
      const S e2 = Exp<S>(-p[2] * t);
      const S e3 = Exp<S>(-p[3] * t);
      d[1] = e2 - e3;
      d[2] = -t * p[1] * e2;
      d[3] = t * p[1] * e3;
      break;
    }
    case 8:
    case 9: {
      const S tau = model == 8 ? t - p[6] : t;
      const S e2 = Exp<S>(-p[2] * tau);
      const S e4 = Exp<S>(-p[4] * tau);
      const S e5 = Exp<S>(-p[5] * tau);
      d[1] = e2 - e5;
      d[2] = -tau * p[1] * e2;
      d[3] = e4 - e5;
      d[4] = -tau * p[3] * e4;
      d[5] = (p[1] + p[3]) * tau * e5;
      if (model == 8) d[6] = p[1] * p[2] * e2 + p[3] * p[4] * e4 - (p[1] + p[3]) * p[5] * e5;
      break;
    }
    default:
      break;
  }
}

// The curves are linear in their coefficients (A, B, ... of models 1-9, each with its own
// derivative column), so the value follows from the gradient: sum of p(j) d(j) over them.
template <class S, class Params, class Gradient>
S ConcentrationFromGradient(int model, const Params& p, const Gradient& d) {
  int last = 1;  // the odd parameters 1, 3, .. up to `last` are the coefficients
  if (model <= 3) {
    last = 2 * model - 1;
  } else if (model <= 5) {
    last = 2 * model - 7;
  } else if (model == 8 || model == 9) {
    last = 3;
  }
  S c = 0;
  for (int j = 1; j <= last; j += 2) c += p[j] * d[j];
  return c;
}

// The same curve and derivatives with each exponential worked out once. Exponentials<M>() fills
// e[0..ExponentialCount(M) - 1] at time t; ValueOf<M>() and GradientOf<M>() take them and do
// the arithmetic of UnclippedConcentration() and UnclippedGradient() in the same order, so the
// results are the same to the last bit. The model is a template argument: a loop over the
// sampling times decides it once.
constexpr int ExponentialCount(int model) {
  switch (model) {
    case 1:
      return 1;
    case 2:
    case 4:
    case 6:
    case 7:
      return 2;
    case 3:
    case 8:
    case 9:
      return 3;
    case 5:
      return 4;
    default:
      return 0;
  }
}
inline constexpr int kMostExponentials = 4;

// Models 4 and 5 before the end of the infusion need one exponential per term, after it two.
// Before it the second argument is 0, a placeholder whose exponential nothing reads.
template <class S>
void InfusionArguments(S rate, S t, S infusion_time, S* x) {
  if (t < infusion_time) {
    x[0] = -rate * t;
    x[1] = S(0);
  } else {
    x[0] = -rate * (t - infusion_time);
    x[1] = -rate * t;
  }
}

template <class S>
S InfusionValue(S amplitude, S t, S infusion_time, const S* e) {
  if (t < infusion_time) return amplitude * (S(1) - e[0]);
  return amplitude * (e[0] - e[1]);
}

template <class S>
void InfusionGradientOf(S amplitude, S t, S infusion_time, const S* e, S& d_amp, S& d_rate) {
  if (t < infusion_time) {
    d_amp = S(1) - e[0];
    d_rate = amplitude * t * e[0];
  } else {
    d_amp = e[0] - e[1];
    d_rate = amplitude * ((infusion_time - t) * e[0] + t * e[1]);
  }
}

// The arguments x[0..ExponentialCount(M) - 1] of the exponentials at time t, each written as
// the closed forms write it: Exp<S>() of each gives Exponentials<M>(). A caller with many times
// gathers them and works out the exponentials together.
template <int M, class S, class Params>
[[gnu::always_inline]] inline void ExponentArguments(const Params& p, S t, S infusion_time, S* x) {
  if constexpr (M >= 1 && M <= 3) {
    for (int k = 0; k < M; ++k) x[k] = -p[2 * k + 2] * t;
  } else if constexpr (M == 4) {
    InfusionArguments<S>(p[2], t, infusion_time, x);
  } else if constexpr (M == 5) {
    InfusionArguments<S>(p[2], t, infusion_time, x);
    InfusionArguments<S>(p[4], t, infusion_time, x + 2);
  } else if constexpr (M == 6) {
    const S tau = t - p[4];
    x[0] = -p[2] * tau;
    x[1] = -p[3] * tau;
  } else if constexpr (M == 7) {
    x[0] = -p[2] * t;
    x[1] = -p[3] * t;
  } else if constexpr (M == 8 || M == 9) {
    const S tau = M == 8 ? t - p[6] : t;
    x[0] = -p[2] * tau;
    x[1] = -p[4] * tau;
    x[2] = -p[5] * tau;
  }
}

template <int M, class S, class Params>
[[gnu::always_inline]] inline void Exponentials(const Params& p, S t, S infusion_time, S* e) {
  ExponentArguments<M, S>(p, t, infusion_time, e);
  for (int k = 0; k < ExponentialCount(M); ++k) e[k] = Exp<S>(e[k]);
}

template <int M, class S, class Params>
S ValueOf(const Params& p, S t, S infusion_time, const S* e) {
  if constexpr (M == 1) {
    return p[1] * e[0];
  } else if constexpr (M == 2) {
    return p[1] * e[0] + p[3] * e[1];
  } else if constexpr (M == 3) {
    return p[1] * e[0] + p[3] * e[1] + p[5] * e[2];
  } else if constexpr (M == 4) {
    return InfusionValue<S>(p[1], t, infusion_time, e);
  } else if constexpr (M == 5) {
    return InfusionValue<S>(p[1], t, infusion_time, e) +
           InfusionValue<S>(p[3], t, infusion_time, e + 2);
  } else if constexpr (M == 6 || M == 7) {
    return p[1] * (e[0] - e[1]);
  } else if constexpr (M == 8 || M == 9) {
    return p[1] * e[0] + p[3] * e[1] - (p[1] + p[3]) * e[2];
  } else {
    return S(0);
  }
}

template <int M, class S, class Params, class Gradient>
void GradientOf(const Params& p, S t, S infusion_time, const S* e, Gradient& d) {
  if constexpr (M >= 1 && M <= 3) {
    for (int k = 0; k < M; ++k) {
      d[2 * k + 1] = e[k];
      d[2 * k + 2] = -t * p[2 * k + 1] * e[k];
    }
  } else if constexpr (M == 4) {
    InfusionGradientOf<S>(p[1], t, infusion_time, e, d[1], d[2]);
  } else if constexpr (M == 5) {
    InfusionGradientOf<S>(p[1], t, infusion_time, e, d[1], d[2]);
    InfusionGradientOf<S>(p[3], t, infusion_time, e + 2, d[3], d[4]);
  } else if constexpr (M == 6) {
    const S tau = t - p[4];
    d[1] = e[0] - e[1];
    d[2] = -tau * p[1] * e[0];
    d[3] = tau * p[1] * e[1];
    d[4] = p[1] * (p[2] * e[0] - p[3] * e[1]);
  } else if constexpr (M == 7) {
    d[1] = e[0] - e[1];
    d[2] = -t * p[1] * e[0];
    d[3] = t * p[1] * e[1];
  } else if constexpr (M == 8 || M == 9) {
    const S tau = M == 8 ? t - p[6] : t;
    d[1] = e[0] - e[2];
    d[2] = -tau * p[1] * e[0];
    d[3] = e[1] - e[2];
    d[4] = -tau * p[3] * e[1];
    d[5] = (p[1] + p[3]) * tau * e[2];
    if constexpr (M == 8) d[6] = p[1] * p[2] * e[0] + p[3] * p[4] * e[1] - (p[1] + p[3]) * p[5] * e[2];
  }
}

// Calls f.template operator()<M>() for the linear model M = model (1-9); false for any other.
template <class F>
bool WithLinearModel(int model, F&& f) {
  switch (model) {
    case 1: f.template operator()<1>(); return true;
    case 2: f.template operator()<2>(); return true;
    case 3: f.template operator()<3>(); return true;
    case 4: f.template operator()<4>(); return true;
    case 5: f.template operator()<5>(); return true;
    case 6: f.template operator()<6>(); return true;
    case 7: f.template operator()<7>(); return true;
    case 8: f.template operator()<8>(); return true;
    case 9: f.template operator()<9>(); return true;
    default: return false;
  }
}

}  // namespace felk::formulas
