// Critical values of Student's t, as the nonlinearity test of the automatic computation uses
// them: the two-sided 5% point t(0.975; nu), found by Newton's method on the finite series of
// the t distribution function.
#pragma once

namespace felk {

// t(0.975; nu). nu <= 1 and nu = 2 have closed forms; nu >= 3 starts from a normal-quantile
// approximation and refines it by Newton steps.
float StudentTQuantile(int nu);

// Distribution function F(t) and density f(t) of Student's t with nu degrees of freedom, by the
// finite series (exact for integer nu). Exposed for tests.
struct StudentTDistribution {
  float cdf = 0;
  float density = 0;
};
StudentTDistribution StudentTSeries(float t, int nu);

}  // namespace felk
