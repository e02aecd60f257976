/*
 * Tests the solver of the damped normal equations in three ways: small matrices with known
 * answers, solutions multiplied back into their equations, and bit-for-bit comparison with plain
 * loops. Indices start at 1, and row n+1 of a matrix carries the right-hand side, which the sweep
 * turns into the solution. Tests that start from a curve set the weights, then evaluate the
 * residuals and Wss, then build the matrix, because each step reads what the one before it stored.
 */
#include "engine/normal_equations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/engine_test_util.h"

namespace felk {
namespace {

using testing::MakeWorkspace;

TEST(GaussJordanSweepTest, OnePivot) {
  NormalMatrixArray m{};
  m[1][1] = 4;
  m[2][1] = 6;
  ASSERT_TRUE(GaussJordanSweep(m, 1));
  // The pivot becomes its reciprocal, 1/4, and the right-hand side below it becomes 6/4 = 1.5.
  EXPECT_FLOAT_EQ(m[1][1], 0.25f);
  EXPECT_FLOAT_EQ(m[2][1], 1.5f);
}

TEST(GaussJordanSweepTest, InverseAndSolution) {
  const double a[3][3] = {{2, 0.5, 0.25}, {0.5, 3, 0.4}, {0.25, 0.4, 1.5}};
  const double b[3] = {1, -2, 0.5};
  NormalMatrixArray m{};
  for (int i = 0; i < 3; ++i) {
    for (int l = 0; l < 3; ++l) m[i + 1][l + 1] = static_cast<float>(a[i][l]);
    m[4][i + 1] = static_cast<float>(b[i]);
  }
  ASSERT_TRUE(GaussJordanSweep(m, 3));
  for (int i = 0; i < 3; ++i) {
    // One pass checks both results: column l of A times the inverse must be a unit column, and row
    // l of A times the solution must give b. A is symmetric, so a[i][l] and a[l][i] are
    // interchangeable here.
    double ax = 0;
    for (int l = 0; l < 3; ++l) {
      double product = 0;
      for (int k = 0; k < 3; ++k) product += a[i][k] * m[k + 1][l + 1];
      EXPECT_NEAR(product, i == l ? 1 : 0, 1e-6);
      ax += a[i][l] * m[4][l + 1];
    }
    EXPECT_NEAR(ax, b[i], 1e-6);
  }
}

TEST(GaussJordanSweepTest, ZeroPivotIsReported) {
  NormalMatrixArray m{};
  m[1][1] = 1;
  m[1][2] = m[2][1] = 1;
  m[2][2] = 1;  // singular: the second pivot becomes 0
  EXPECT_FALSE(GaussJordanSweep(m, 2));
}

// The chain of scaling, sweep and back-scaling solves (A + lambda diag(A)) delta = g.
TEST(NormalEquationsTest, SolvesTheDampedSystem) {
  FitWorkspace ws = MakeWorkspace({2, 0, {10, 2, 5, 0.1f}, {0.25, 0.5, 1, 2, 4, 8, 12}});
  // Element 0 is a filler, as samples run from 1 to PairCount.
  ws.Concentrations = {0, 9, 7.5f, 6, 5, 3.7f, 2.5f, 1.7f};
  ws.WeightCode = 1;
  SetWeights(ws);
  WeightedSumOfSquares(ws);
  ASSERT_EQ(BuildNormalMatrix(ws), SolveStatus::Ok);
  const int n = ws.ParamCount;
  // Lambda 0 is the undamped solve; at 10 the added diagonal outweighs the original one.
  for (float lambda : {0.0f, 0.1f, 10.0f}) {
    ParamArray delta{};
    ASSERT_EQ(SolveIncrement(ws, 1 + lambda, ws.Wss, delta), SolveStatus::Ok);
    for (int i = 1; i <= n; ++i) {
      double lhs = 0;
      for (int l = 1; l <= n; ++l)
        lhs += (ws.NormalMatrix[i][l] + (i == l ? lambda * ws.NormalMatrix[i][i] : 0)) * delta[l];
      // The relative part allows for single-precision scaling and sweeping, the absolute part for
      // a gradient element close to zero.
      EXPECT_NEAR(lhs, ws.NormalMatrix[n + 1][i],
                  2e-3 * std::fabs(ws.NormalMatrix[n + 1][i]) + 1e-5)
          << "lambda " << lambda << " row " << i;
    }
  }
}

// With ss0 = 0 the scaling formula would divide a zero gradient by sqrt(0), so this pins down that
// the increment comes out as 0 and not as NaN.
TEST(NormalEquationsTest, ZeroStartWssGivesZeroIncrement) {
  FitWorkspace ws = testing::MakeCurve({1, 0, {10, 0.5}, {1, 2, 3}});
  ASSERT_EQ(ws.Wss, 0);
  ASSERT_EQ(BuildNormalMatrix(ws), SolveStatus::Ok);
  ParamArray delta{};
  ASSERT_EQ(SolveIncrement(ws, 1.1f, ws.Wss, delta), SolveStatus::Ok);
  EXPECT_EQ(delta[1], 0);
  EXPECT_EQ(delta[2], 0);
}

TEST(NormalEquationsTest, ParameterWithoutInfluenceIsNonPositiveDiagonal) {
  // P1 = 0 makes the rate constant's Jacobian column zero.
  FitWorkspace ws = MakeWorkspace({1, 0, {0, 0.5}, {1, 2, 3}});
  ws.Concentrations = {0, 3, 2, 1};
  SetWeights(ws);
  WeightedSumOfSquares(ws);
  // A zero column does not stop the build; the status appears only in the solve, where scaling
  // divides by sqrt(A(L, L)).
  ASSERT_EQ(BuildNormalMatrix(ws), SolveStatus::Ok);
  EXPECT_EQ(ws.NormalMatrix[2][2], 0);
  ParamArray delta{};
  EXPECT_EQ(SolveIncrement(ws, 1, ws.Wss, delta), SolveStatus::NonPositiveDiagonal);
}

// The normal equations and the sweep as their definitions read, loop for loop; the solver's
// faster forms must give every element to the last bit.
void PlainNormalMatrix(const FitWorkspace& ws, NormalMatrixArray& a) {
  const int n = ws.ParamCount;
  for (int i = 1; i <= n + 1; ++i)
    for (int l = 1; l <= n; ++l) a[i][l] = 0;
  const JacobianArray& j = ws.Jacobian;
  // Rounding depends on order: points are added from 1 upwards, and the weight multiplies J(k, l)
  // before J(k, i). Reordering either can change the last bit.
  for (int l = 1; l <= n; ++l)
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= ws.PairCount; ++k) a[i][l] += ws.Weights[k] * j[k][l] * j[k][i];
  for (int l = 1; l <= n; ++l)
    for (int k = 1; k <= ws.PairCount; ++k)
      a[n + 1][l] += ws.Weights[k] * j[k][l] * ws.Residuals[k];
}

// Each step divides column k by the pivot, inverts the pivot, then clears the other columns. For
// {{2, 1}, {1, 2}} the first step leaves {{0.5, -0.5}, {0.5, 1.5}} and the second the inverse,
// {{2/3, -1/3}, {-1/3, 2/3}}. A zero pivot returns before its step changes anything, so the
// earlier steps stay in m.
bool PlainSweep(NormalMatrixArray& m, int n) {
  for (int k = 1; k <= n; ++k) {
    if (m[k][k] == 0) return false;
    for (int i = 1; i <= n + 1; ++i)
      if (i != k) m[i][k] = m[i][k] / m[k][k];
    m[k][k] = 1 / m[k][k];
    for (int l = 1; l <= n; ++l) {
      if (l == k) continue;
      for (int i = 1; i <= n + 1; ++i)
        if (i != k) m[i][l] = m[i][l] - m[i][k] * m[k][l];
      // The pivot row's element is replaced last, because the loop above still needs its old value
      // for the other rows.
      m[k][l] = -m[k][l] * m[k][k];
    }
  }
  return true;
}

// Compares the whole array, unused elements included, and is stricter than ==: 0 and -0 differ.
bool SameBits(const NormalMatrixArray& a, const NormalMatrixArray& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(NormalEquationsTest, SameBitsAsThePlainLoops) {
  // Every parameter count, scattered data under 1/C.
  const testing::CurveSetup setups[] = {
      {1, 0, {10, 0.5f}, {0.5f, 1, 2, 4, 6, 8}},
      {7, 2, {20, 0.2f, 1.5f}, {0.25f, 0.5f, 1, 2, 3, 4, 6, 8, 12}},
      {2, 0, {10, 2, 5, 0.1f}, {0.1f, 0.25f, 0.5f, 1, 2, 4, 8, 12, 24}},
      {5, 1, {8, 1.5f, 2, 0.1f}, {0.5f, 1, 2, 3, 4, 6, 8, 12}, 0, 2},
      {9, 2, {6, 0.8f, 2, 0.1f, 3}, {0.5f, 0.75f, 1, 1.5f, 2, 3, 4, 6, 8, 12, 16, 24}},
      {3, 0, {10, 3, 5, 0.6f, 2, 0.08f}, {0.1f, 0.2f, 0.5f, 1, 2, 3, 5, 8, 12, 24, 36, 48}},
      {8, 2, {6, 0.8f, 2, 0.1f, 3, 0.3f}, {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12, 24}},
  };
  for (const testing::CurveSetup& setup : setups) {
    SCOPED_TRACE("model " + std::to_string(setup.ModelNo));
    FitWorkspace ws = MakeWorkspace(setup);
    // Repeatable scatter of at most 3 percent around the curve. It must precede SetWeights, which
    // takes 1/C from these values.
    for (int i = 1; i <= ws.PairCount; ++i)
      ws.Concentrations[i] = ModelConcentration(ws, ws.Times[i]) * (1 + 0.03f * std::sin(3.0f * i));
    ws.WeightCode = 1;
    SetWeights(ws);
    // Away from the optimum, so that the gradient row is not small.
    ws.Params[2] *= 1.1f;
    WeightedSumOfSquares(ws);
    ASSERT_EQ(BuildNormalMatrix(ws), SolveStatus::Ok);
    // Starts as a copy because PlainNormalMatrix writes only rows 1..n+1 and columns 1..n, while
    // SameBits also compares the rest.
    NormalMatrixArray plain = ws.NormalMatrix;
    PlainNormalMatrix(ws, plain);
    EXPECT_TRUE(SameBits(ws.NormalMatrix, plain));

    ASSERT_EQ(ScaleNormalMatrix(ws, 1.1f, ws.Wss), SolveStatus::Ok);
    // Copied before the in-place sweep below overwrites the scaled matrix.
    NormalMatrixArray swept = ws.SweepMatrix;
    ASSERT_TRUE(PlainSweep(swept, ws.ParamCount));
    ASSERT_TRUE(GaussJordanSweep(ws.SweepMatrix, ws.ParamCount));
    EXPECT_TRUE(SameBits(ws.SweepMatrix, swept));

    // The whole solve: scaling, the plain sweep, back-scaling, step by step.
    for (float diagonal : {1.0f, 1.1f, 21.0f}) {
      // ws.SweepMatrix is already swept here, but scaling fills it again from NormalMatrix. The
      // diagonals stand for lambda 0, 0.1 and 20.
      FitWorkspace steps = ws;
      ASSERT_EQ(ScaleNormalMatrix(steps, diagonal, ws.Wss), SolveStatus::Ok);
      ASSERT_TRUE(PlainSweep(steps.SweepMatrix, ws.ParamCount));
      ParamArray expected{}, delta{};
      ASSERT_EQ(BackScale(steps, ws.Wss, expected), SolveStatus::Ok);
      ASSERT_EQ(SolveIncrement(ws, diagonal, ws.Wss, delta), SolveStatus::Ok);
      EXPECT_TRUE(SameBits(ws.SweepMatrix, steps.SweepMatrix)) << diagonal;
      EXPECT_EQ(std::memcmp(&delta, &expected, sizeof delta), 0) << diagonal;
    }
  }
}

// A solve whose scaled matrix is singular stops at the zero pivot as the steps do, and leaves
// the increment alone.
TEST(NormalEquationsTest, SingularSolveLeavesTheIncrement) {
  FitWorkspace ws = MakeWorkspace({2, 0, {10, 2, 5, 0.1f}, {1, 2, 3}});
  ws.NormalMatrix = {};
  // Scaling divides by sqrt(4) sqrt(4), so 0.5 becomes 0.125 off the diagonal. Row 5 is the
  // gradient row, 0.5 throughout.
  for (int i = 1; i <= 5; ++i)
    for (int l = 1; l <= 4; ++l) ws.NormalMatrix[i][l] = i == l ? 4.0f : 0.5f;
  ws.NormalMatrix[1][2] = ws.NormalMatrix[2][1] = 4;  // scaled: 1 in both places
  FitWorkspace steps = ws;
  ASSERT_EQ(ScaleNormalMatrix(steps, 1, 2), SolveStatus::Ok);
  EXPECT_FALSE(PlainSweep(steps.SweepMatrix, 4));
  ParamArray delta{};
  // The value 7 is a marker: any write to the increment would show in the last check.
  delta.fill(7);
  EXPECT_EQ(SolveIncrement(ws, 1, 2, delta), SolveStatus::SingularMatrix);
  EXPECT_TRUE(SameBits(ws.SweepMatrix, steps.SweepMatrix));
  for (int j = 1; j <= 4; ++j) EXPECT_EQ(delta[j], 7);
}

TEST(GaussJordanSweepTest, ZeroPivotLeavesTheStepsBeforeIt) {
  // After the first pivot the second diagonal element is 1 - 1 x 1 = 0.
  for (int n : {2, 5, 6}) {
    NormalMatrixArray m{};
    // The other elements are nonzero, so a sweep that stopped too early or went on too far would
    // leave different bits.
    for (int i = 1; i <= n + 1; ++i)
      for (int l = 1; l <= n; ++l) m[i][l] = i == l ? 1.0f + (i > 2 ? 1.0f : 0.0f) : 0.25f;
    m[1][2] = m[2][1] = 1;
    NormalMatrixArray plain = m;
    EXPECT_FALSE(PlainSweep(plain, n));
    EXPECT_FALSE(GaussJordanSweep(m, n)) << n;
    EXPECT_TRUE(SameBits(m, plain)) << n;
  }
}

TEST(ClampIncrementTest, Bounds) {
  struct Case {
    float p, delta, clamped;
  };
  const Case cases[] = {
      {2, -5, -1.99999f},    // new value 0.00001
      {99999, 5, 0.99999f},  // new value 100000 - 0.00001
      {2, -1, -1},           // inside the bounds
      {2, -2, -2},           // exactly 0 is not below
      {99999, 1, 1},         // exactly 100000 is not above
  };
  for (const Case& c : cases) {
    ParamArray p{}, delta{};
    p[1] = c.p;
    delta[1] = c.delta;
    ClampIncrement(p, 1, delta);
    // The tolerance grows with p because neighbouring floats near 99999 are 1/128 apart, far more
    // than the 0.00001 margin.
    EXPECT_NEAR(delta[1], c.clamped, 1e-5 * std::max(1.0f, std::fabs(c.p)))
        << c.p << " " << c.delta;
  }
}

}  // namespace
}  // namespace felk
