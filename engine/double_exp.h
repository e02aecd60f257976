// e^x of many arguments at once for the double-precision fits, with the values of
// formulas::Exp<double>: 0 below -746, else the C library's exp. On x86-64 processors with FMA
// and AVX2 the C library (glibc 2.28 and later) computes exp with a table of 2^(k/128) and a
// short polynomial in fused multiply-adds; the same steps done here inline give the same
// results without two calls through the library per argument; with AVX-512, eight arguments at
// a time. Elsewhere each argument goes to std::exp.
#pragma once

namespace felk::double_exp {

// out[k] = formulas::Exp<double>(x[k]) for k < n. x and out may be the same array.
void ExpEach(const double* x, double* out, int n);

// Whether ExpEach takes the inline steps on this processor, and whether it takes them eight
// arguments at once (AVX-512) (for the tests).
bool InlineSteps();
bool EightLanes();

}  // namespace felk::double_exp
