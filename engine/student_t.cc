/*
 * Finds the 5% two-sided critical value by solving F(t) = 0.975 for t. The quantile function takes
 * a closed form for small nu; otherwise it gets a start value and repeats Newton steps, each using
 * the distribution function and density that one pass of the series yields together.
 */
#include "engine/student_t.h"

#include <cmath>

namespace felk {
namespace {

constexpr float kPi = 3.141593f;
constexpr float kUpperTail = 0.025f;  // two-sided 5%
// Newton converges in a handful of steps; the cap only stops a float oscillation.
constexpr int kMaxNewtonSteps = 100;

// Upper-tail normal quantile; the polynomial is evaluated in double precision.
float NormalQuantile(float p) {
  if (p == 0.5f) return 0;
  static constexpr double kQ[] = {1.570796288,     0.03706987906,   -0.0008364353589,
                                  -0.0002250947176, 6.841218299E-06, 5.824238515E-06,
                                  -1.04527497E-06,  8.360937017E-08, -3.231081277E-09,
                                  3.657763036E-11,  6.936233982E-13};
  // y is the same for p and 1 - p, so the sign has to come from the comparison with 0.5 below.
  const double y = -std::log(4.0 * p * (1.0 - p));
  double q = 0;
  for (int i = 10; i >= 0; --i) q = q * y + kQ[i];
  const float z = static_cast<float>(std::sqrt(y * q));
  return p > 0.5f ? -z : z;
}

// Gamma(half_units / 2) for a positive integer half_units: (m - 1)! or
// sqrt(pi) * 0.5 * 1.5 * ... * (m - 0.5).
float GammaOfHalf(int half_units) {
  float g;
  float k;
  if (half_units % 2 == 0) {
    g = 1;
    k = 1;
  } else {
    g = std::sqrt(kPi);
    k = 0.5f;
  }
  // The 0.25 margin keeps the half-step count clear of rounding: for half_units = 5, k takes 0.5
  // and 1.5 and stops at 2.5.
  for (; k < half_units / 2.0f - 0.25f; k += 1) g *= k;
  return g;
}

float StartValue(float z, int nu) {
  const float n = static_cast<float>(nu);
  const float d = (1 - 0.25f / n) * (1 - 0.25f / n) - z * z * 0.5f / n;
  // With z near 1.96, nu = 3 and 4 give d of about 0.20 and 0.40 and take the tail formula; from
  // nu = 5 (0.52) the scaled normal quantile serves.
  if (d > 0.5f) return z / std::sqrt(d);
  const float ratio =
      GammaOfHalf(nu + 1) / (std::sqrt(kPi) * kUpperTail * n * GammaOfHalf(nu));
  return std::sqrt(n) * std::pow(ratio, 1 / n);
}

}  // namespace

StudentTDistribution StudentTSeries(float t, int nu) {
  const float n = static_cast<float>(nu);
  const float x = t * t / (t * t + n);
  const float h = n / 2;
  float a;
  float d;
  float k;
  if (nu % 2 != 0) {
    a = 1 - 2 * std::atan(std::sqrt((1 - x) / x)) / kPi;
    d = std::sqrt((1 - x) * x) / kPi;
    k = 0.5f;
  } else {
    a = std::sqrt(x);
    d = (1 - x) * a / 2;
    k = 1;
  }
  // For nu = 1 and 2 no term is added. After the loop d equals |t| times the density, hence the
  // division in the return.
  for (; k <= h - 1 + 0.25f; k += 1) {
    a += d / k;
    d = d * (k + 0.5f) * (1 - x) / k;
  }
  const float sign = t > 0 ? 1.0f : (t < 0 ? -1.0f : 0.0f);
  return {0.5f + 0.5f * sign * a, d / std::fabs(t)};
}

float StudentTQuantile(int nu) {
  const float p = kUpperTail;
  if (nu <= 1) return std::tan((0.5f - p) * kPi);
  if (nu == 2) {
    const float a = 1 - 2 * p;
    return std::sqrt(2 * a * a / (1 - a * a));
  }
  float t = StartValue(NormalQuantile(p), nu);
  for (int step = 0; step < kMaxNewtonSteps; ++step) {
    const StudentTDistribution dist = StudentTSeries(t, nu);
    // A tiny density would throw the next step far off, so the current t is returned.
    if (dist.density < 1E-5f) return t;
    const float next = t - (dist.cdf + p - 1) / dist.density;
    if (std::fabs(next - t) < 1E-5f) return next;
    t = next;
  }
  return t;
}

}  // namespace felk
