// ln x of many float arguments at once for the curve stripping, with the values of std::log.
// On x86-64 processors with FMA and AVX2 the C library (glibc 2.28 and later) computes logf with
// a table of 16 pairs (1/c, ln c) and a degree-3 polynomial in double, in fused multiply-adds,
// rounded once to float; the same steps done here eight arguments at a time (on processors that
// also have AVX-512) give the same results without a call through the library per argument.
// Elsewhere, and wherever the library leaves its main steps (zero, subnormals, negative
// arguments, infinity, NaN), each argument goes to std::log.
#pragma once

namespace felk::float_log {

// out[k] = std::log(x[k]) for k < n. x and out may be the same array.
void LogEach(const float* x, float* out, int n);

// Whether LogEach takes the inline steps on this processor (for the tests and the check tool).
bool InlineSteps();

}  // namespace felk::float_log
