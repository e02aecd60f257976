// e^x of many float arguments at once for the single-precision fits, with the values of
// formulas::Exp<float>: 0 below -104, else the C library's expf. On x86-64 processors with FMA
// the C library (glibc 2.27 and later) computes expf with a table of 2^(k/32) and a degree-3
// polynomial in double, in fused multiply-adds, rounded once to float; the same steps done here
// eight arguments at a time (on processors that also have AVX-512) give the same results
// without a call through the library per argument. Elsewhere, and wherever the library leaves
// its main steps (overflow, underflow to a subnormal, infinities, NaN), each argument goes to
// std::exp.
#pragma once

namespace felk::float_exp {

// out[k] = formulas::Exp<float>(x[k]) for k < n. x and out may be the same array.
void ExpEach(const float* x, float* out, int n);

// Whether ExpEach takes the inline steps on this processor (for the tests and the check tool).
bool InlineSteps();

}  // namespace felk::float_exp
