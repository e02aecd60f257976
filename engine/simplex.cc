#include "engine/simplex.h"

#include <cmath>

#include "engine/fitter_common.h"
#include "engine/objective.h"

namespace felk {
namespace {

constexpr float kContraction = 0.75f;
constexpr float kExpansion = 1.2f;
constexpr float kPerturbation = 0.5f;  // a coordinate is multiplied by 1 + 0.5
constexpr float kZeroStart = 0.5f;     // ... or set to 0.5 when it is 0
constexpr float kAutoPrecision = 0.001f;

// Rows 1..n+1 are the vertices, n+2 the reflected, n+3 the accepted, n+4 the expanded point.
constexpr int kRows = kMaxParams + 5;
using VertexTable = std::array<ParamArray, kRows>;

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
  VertexTable s_{};
  std::array<float, kRows> f_{};
  int lo_ = 1, hi_ = 1, nh_ = 1;
  FitTermination stop_ = FitTermination::IterationLimit;
  FitTermination failure_ = FitTermination::Overflow;
};

bool Simplex::Evaluate(int row) {
  for (int j = 1; j <= n_; ++j) ws_.Params[j] = s_[row][j];
  if (!EvaluateFit(ws_)) {
    failure_ = ws_.OverflowFlag ? FitTermination::Overflow : FitTermination::IntegrationFailed;
    return false;
  }
  f_[row] = ws_.Wss;
  return true;
}

void Simplex::Initialise() {
  n_ = ws_.ParamCount;
  for (int j = 1; j <= n_; ++j) s_[1][j] = ws_.Params[j];
  for (int i = 2; i <= n_ + 1; ++i) {
    for (int j = 1; j <= n_; ++j) {
      s_[i][j] = s_[1][j];
      if (i - 1 == j) s_[i][j] = s_[1][j] == 0 ? kZeroStart : (1 + kPerturbation) * s_[1][j];
    }
  }
}

void Simplex::Order() {
  lo_ = 1;
  hi_ = 1;
  for (int i = 2; i <= n_ + 1; ++i) {
    if (f_[lo_] >= f_[i]) lo_ = i;  // ties go to the later vertex
    if (f_[hi_] <= f_[i]) hi_ = i;
  }
  const float highest = f_[hi_];
  f_[hi_] = 0;
  nh_ = 1;
  for (int i = 2; i <= n_ + 1; ++i)
    if (f_[nh_] <= f_[i]) nh_ = i;
  f_[hi_] = highest;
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
  for (int j = 1; j <= n_; ++j) {
    float sum = 0;
    for (int i = 1; i <= n_ + 1; ++i) sum += s_[i][j];
    s_[reflected][j] = 2 * (sum - s_[hi_][j]) / n_ - s_[hi_][j];
  }
  if (!Evaluate(reflected)) return Step::Fail;
  if (f_[reflected] >= f_[nh_]) {
    // Contraction towards the reflected point.
    for (int j = 1; j <= n_; ++j)
      s_[accepted][j] = (1 - kContraction) * s_[hi_][j] + kContraction * s_[reflected][j];
    if (!Evaluate(accepted)) return Step::Fail;
  } else if ((1 - kExpansion) * f_[hi_] + kExpansion * f_[reflected] >= f_[lo_]) {
    // The value extrapolated along the reflection is not below the lowest: take the reflection.
    s_[accepted] = s_[reflected];
    f_[accepted] = f_[reflected];
  } else {
    // Expansion.
    for (int j = 1; j <= n_; ++j)
      s_[expanded][j] = (1 - kExpansion) * s_[hi_][j] + kExpansion * s_[reflected][j];
    if (!Evaluate(expanded)) return Step::Fail;
    const int better = f_[expanded] < f_[reflected] ? expanded : reflected;
    s_[accepted] = s_[better];
    f_[accepted] = f_[better];
  }
  if (f_[accepted] >= f_[nh_]) {
    // Shrink halfway towards the lowest vertex.
    const ParamArray lowest = s_[lo_];
    for (int i = 1; i <= n_ + 1; ++i)
      for (int j = 1; j <= n_; ++j) s_[i][j] = 0.5f * lowest[j] + 0.5f * s_[i][j];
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
