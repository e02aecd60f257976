// The two triangular substitutions of a Cholesky solve, shared by the double-precision fits
// that factor their own small systems.
#pragma once

namespace felk {

// x of L L' x = b for the lower triangle L of m (n by n), by way of y = L^-1 b. Inlined, so
// that with n known where it is called the loops unroll and solves side by side overlap.
template <class Matrix, class Vector>
[[gnu::always_inline]] inline void SolveByCholesky(const Matrix& m, int n, const Vector& b, Vector& y, Vector& x) {
  for (int k = 0; k < n; ++k) {
    double sum = b[k];
    for (int q = 0; q < k; ++q) sum -= m[k][q] * y[q];
    y[k] = sum / m[k][k];
  }
  for (int k = n - 1; k >= 0; --k) {
    double sum = y[k];
    for (int q = k + 1; q < n; ++q) sum -= m[q][k] * x[q];
    x[k] = sum / m[k][k];
  }
}

}  // namespace felk
