#include "engine/simplex.h"

#include <cmath>

#include "engine/fitter_common.h"
#include "engine/models.h"
#include "engine/objective.h"

namespace felk {
namespace {

constexpr float kContraction = 0.75f;
constexpr float kExpansion = 1.2f;
constexpr float kPerturbation = 0.5f;  // a coordinate is multiplied by 1 + 0.5
constexpr float kZeroStart = 0.5f;     // ... or set to 0.5 when it is 0
constexpr float kAutoPrecision = 0.001f;

// Rows 1..n+1 are the vertices, n+2 the reflected, n+3 the accepted, n+4 the expanded point.
// A row holds P(1..n) in elements 1..n of eight floats, so that the arithmetic on whole points
// goes element by element in one pass; each element takes the operations of the scalar form.
constexpr int kRows = kMaxParams + 5;
using Row = float __attribute__((vector_size(32)));
static_assert(kMaxParams + 1 <= 8);
using VertexTable = std::array<Row, kRows>;

class Simplex {
 public:
  Simplex(FitWorkspace& ws, const FitOptions& options) : ws_(ws), options_(options) {}

  FitResult Run();

 private:
  enum class Step { EvaluateAll, Order, Finish, Fail };

  bool Evaluate(int row);  // F(row) = Wss of S(row); false: Unsuitable
  void Initialise();
  void Order();
  // One iteration: stop tests, then reflection, contraction or expansion, and a shrink or the
  // replacement of the highest vertex. Returns what comes next (Fail: Unsuitable).
  Step Iterate();

  FitWorkspace& ws_;
  const FitOptions& options_;
  int n_ = 0;
  // EvaluateFit() of the model being fitted, where it is one of 1-9.
  LinearEvaluation linear_ = nullptr;
  VertexTable s_{};
  std::array<float, kRows> f_{};
  int lo_ = 1, hi_ = 1, nh_ = 1;
  FitTermination stop_ = FitTermination::IterationLimit;
  FitTermination failure_ = FitTermination::Overflow;
};

bool Simplex::Evaluate(int row) {
  const Row& point = s_[row];
  for (int j = 1; j <= n_; ++j) ws_.Params[j] = point[j];
  if (!(linear_ != nullptr ? linear_(ws_, nullptr) : EvaluateFit(ws_))) {
    failure_ = ws_.OverflowFlag ? FitTermination::Overflow : FitTermination::IntegrationFailed;
    return false;
  }
  f_[row] = ws_.Wss;
  return true;
}

void Simplex::Initialise() {
  n_ = ws_.ParamCount;
  linear_ = LinearEvaluationOf(ws_.ModelNo);
  for (int j = 1; j <= n_; ++j) s_[1][j] = ws_.Params[j];
  for (int i = 2; i <= n_ + 1; ++i) {
    for (int j = 1; j <= n_; ++j) {
      s_[i][j] = s_[1][j];
      if (i - 1 == j) s_[i][j] = s_[1][j] == 0 ? kZeroStart : (1 + kPerturbation) * s_[1][j];
    }
  }
}

void Simplex::Order() {
  // Selections rather than branches: which vertex wins is as good as random.
  int lo = 1, hi = 1;
  float f_lo = f_[1], f_hi = f_[1];
  for (int i = 2; i <= n_ + 1; ++i) {
    const float f = f_[i];
    const bool lower = f_lo >= f;  // ties go to the later vertex
    const bool higher = f_hi <= f;
    lo = lower ? i : lo;
    f_lo = lower ? f : f_lo;
    hi = higher ? i : hi;
    f_hi = higher ? f : f_hi;
  }
  // The next highest: the highest with f(hi) taken as 0.
  int nh = 1;
  float f_nh = hi == 1 ? 0.0f : f_[1];
  for (int i = 2; i <= n_ + 1; ++i) {
    const float f = i == hi ? 0.0f : f_[i];
    const bool higher = f_nh <= f;
    nh = higher ? i : nh;
    f_nh = higher ? f : f_nh;
  }
  lo_ = lo;
  hi_ = hi;
  nh_ = nh;
}

Simplex::Step Simplex::Iterate() {
  // Iteration line with the value of the last evaluation.
  ++ws_.IterationCount;
  ReportIteration(options_, FitterKind::Simplex, ws_);
  // Stop tests.
  if (ws_.IterationCount > options_.SimplexIterationLimit) {
    stop_ = FitTermination::IterationLimit;
    return Step::Finish;
  }
  if (ws_.Wss > options_.SimplexWssLimit) {
    stop_ = FitTermination::WssLimit;
    return Step::Finish;
  }
  if (options_.RaisePrecisionAt100And200 &&
      (ws_.IterationCount == 100 || ws_.IterationCount == 200)) {
    ws_.ConvergentPrecision *= 10;
    ReportPrecision(options_, FitterKind::Simplex, PrecisionChange::Raised,
                    ws_.ConvergentPrecision);
  }
  if (std::fabs(f_[hi_] - f_[lo_]) < ws_.ConvergentPrecision * std::fabs(f_[lo_])) {
    stop_ = FitTermination::SpreadConverged;
    return Step::Finish;
  }
  const int reflected = n_ + 2, accepted = n_ + 3, expanded = n_ + 4;
  // Reflection through the centroid of the other vertices.
  Row sum{};
  for (int i = 1; i <= n_ + 1; ++i) sum += s_[i];
  const Row highest = s_[hi_];
  s_[reflected] = 2.0f * (sum - highest) / static_cast<float>(n_) - highest;
  if (!Evaluate(reflected)) return Step::Fail;
  if (f_[reflected] >= f_[nh_]) {
    // Contraction towards the reflected point.
    s_[accepted] = (1 - kContraction) * highest + kContraction * s_[reflected];
    if (!Evaluate(accepted)) return Step::Fail;
  } else if ((1 - kExpansion) * f_[hi_] + kExpansion * f_[reflected] >= f_[lo_]) {
    // The value extrapolated along the reflection is not below the lowest: take the reflection.
    s_[accepted] = s_[reflected];
    f_[accepted] = f_[reflected];
  } else {
    // Expansion.
    s_[expanded] = (1 - kExpansion) * highest + kExpansion * s_[reflected];
    if (!Evaluate(expanded)) return Step::Fail;
    const int better = f_[expanded] < f_[reflected] ? expanded : reflected;
    s_[accepted] = s_[better];
    f_[accepted] = f_[better];
  }
  if (f_[accepted] >= f_[nh_]) {
    // Shrink halfway towards the lowest vertex.
    const Row lowest = s_[lo_];
    for (int i = 1; i <= n_ + 1; ++i) s_[i] = 0.5f * lowest + 0.5f * s_[i];
    return Step::EvaluateAll;
  }
  // Replace the highest vertex.
  s_[hi_] = s_[accepted];
  f_[hi_] = f_[accepted];
  return Step::Order;
}

FitResult Simplex::Run() {
  ws_.LastFitter = FitterKind::Simplex;
  ws_.IterationCount = 0;
  ws_.OverflowFlag = false;
  if (options_.ResetPrecisionOnEntry) ws_.ConvergentPrecision = kAutoPrecision;
  if (options_.ReloadSavedEstimates) {
    for (int j = 1; j <= ws_.ParamCount; ++j) ws_.Params[j] = options_.SavedEstimates[j];
  }
  ReportTitle(options_, FitterKind::Simplex);
  ReportPrecision(options_, FitterKind::Simplex, PrecisionChange::Start, ws_.ConvergentPrecision);
  FitResult result;
  for (;;) {
    Initialise();
    Step step = Step::EvaluateAll;
    while (step != Step::Finish) {
      if (step == Step::EvaluateAll) {
        for (int i = 1; i <= n_ + 1; ++i) {
          if (!Evaluate(i)) return UnsuitableResult(failure_);
        }
      }
      Order();
      step = Iterate();
      if (step == Step::Fail) return UnsuitableResult(failure_);
    }
    // The best vertex, evaluated once more so that Wss belongs to Params.
    for (int j = 1; j <= n_; ++j) ws_.Params[j] = s_[lo_][j];
    if (!EvaluateUnguarded(ws_)) return UnsuitableResult(FitTermination::IntegrationFailed);
    if (!options_.SwitchToModelWithoutLag || !HasNegativeLag(ws_)) break;
    SwitchToModelWithoutLag(ws_, options_.StrippingEstimates, false);
    ws_.IterationCount = 0;
    result.SwitchedModel = true;
    ReportModelSwitch(options_, ws_);
  }
  const FitResult finished = FinishedResult(ws_, stop_);
  result.Outcome = finished.Outcome;
  result.Termination = finished.Termination;
  return result;
}

}  // namespace

FitResult SimplexFit(FitWorkspace& ws, const FitOptions& options) {
  return Simplex(ws, options).Run();
}

}  // namespace felk
