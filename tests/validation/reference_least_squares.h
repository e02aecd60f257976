// Small dense least-squares tools in double precision for the reference fits: a linear
// least-squares solve by Householder reflections and a Levenberg-Marquardt minimiser with
// central-difference derivatives and box bounds.
#pragma once

#include <functional>
#include <vector>

namespace felk::validation {

// min over c of |b - A c|^2 for A of rows x cols (row-major, cols <= rows <= 64), in place:
// `a` and `b` are overwritten. False when the columns are (numerically) dependent. `ss` is the
// minimum.
bool LinearLeastSquares(std::vector<double>& a, int rows, int cols, std::vector<double>& b,
                        std::vector<double>& c, double& ss);

// Residuals of x; false where x has no value (the objective counts as +inf there).
using ResidualFunction = std::function<bool(const std::vector<double>& x, std::vector<double>& r)>;

struct MinimiserOptions {
  int MaxIterations = 300;
  double RelativeTolerance = 1e-13;  // on the sum of squares between accepted steps
  std::vector<double> Lower, Upper;  // box; empty: unbounded
  std::vector<double> Typical;       // scale of each x for the difference step; empty: 1
};

struct MinimiserResult {
  std::vector<double> X;
  double Ss = 0;
  bool Converged = false;  // the tolerance was met or no step lowers the sum any more
};

MinimiserResult LevenbergMarquardt(const ResidualFunction& f, std::vector<double> x,
                                   const MinimiserOptions& options);

}  // namespace felk::validation
