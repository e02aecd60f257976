#include "engine/hartley.h"

#include <cmath>

#include "engine/fitter_common.h"
#include "engine/normal_equations.h"
#include "engine/objective.h"

namespace felk {
namespace {

constexpr float kExactWss = 1E-06f;      // a trial value at or below this ends the fit
constexpr float kFirstFraction = 0.5f;   // v at the start of an iteration
constexpr float kFractionRetry = 0.25f;  // v x 0.25 for each retry
constexpr int kEvaluationLimit = 15;

class Hartley {
 public:
  Hartley(FitWorkspace& ws, const FitOptions& options) : ws_(ws), options_(options) {}

  FitResult Run();

 private:
  enum class Next { Iterate, Finish, Fail };

  Next Iteration();
  // Params = from + fraction x step, evaluated and kept in `point`. Ends the fit when exact.
  Next Trial(const ParamArray& from, float fraction, const ParamArray& step, EvaluatedPoint& point);

  FitWorkspace& ws_;
  const FitOptions& options_;
  int evaluations_ = 1;
  FitTermination stop_ = FitTermination::IterationLimit;
  FitTermination failure_ = FitTermination::Overflow;
  // The exponentials of the last evaluation, for a Jacobian at the same point.
  CurveExponentials curve_;
};

Hartley::Next Hartley::Trial(const ParamArray& from, float fraction, const ParamArray& step,
                             EvaluatedPoint& point) {
  for (int l = 1; l <= ws_.ParamCount; ++l) ws_.Params[l] = from[l] + fraction * step[l];
  if (!EvaluateFit(ws_, &curve_)) {
    failure_ = ws_.OverflowFlag ? FitTermination::Overflow : FitTermination::IntegrationFailed;
    return Next::Fail;
  }
  point = EvaluatedPoint::Of(ws_);
  if (ws_.Wss <= kExactWss) {
    stop_ = FitTermination::ExactFit;
    return Next::Finish;
  }
  ++evaluations_;
  return Next::Iterate;
}

Hartley::Next Hartley::Iteration() {
  const int n = ws_.ParamCount;
  ++ws_.IterationCount;
  evaluations_ = 1;
  float v = kFirstFraction;
  const EvaluatedPoint start = EvaluatedPoint::Of(ws_);
  const float q0 = start.Wss;
  // The undamped increment, kept inside the bounds.
  ParamArray delta{};
  SolveStatus status = BuildNormalMatrix(ws_, &curve_);
  if (status == SolveStatus::Ok) status = SolveIncrement(ws_, 1, q0, delta);
  if (status != SolveStatus::Ok) {
    failure_ = TerminationOf(status);
    return Next::Fail;
  }
  ClampIncrement(start.Params, n, delta);

  // An exact trial point ends the fit, but never at a point worse than the start.
  const auto end_at = [&](Next next) {
    if (next == Next::Finish && ws_.Wss > q0) start.RestoreTo(ws_);
    return next;
  };
  for (;;) {
    EvaluatedPoint a, b, c;
    // Trial points at v and 2v along delta.
    if (const Next next = Trial(start.Params, v, delta, a); next != Next::Iterate) return end_at(next);
    if (const Next next = Trial(a.Params, v, delta, b); next != Next::Iterate) return end_at(next);
    // Minimum of the parabola through (0, Q0), (v, Qa), (2v, Qb), in units of 2v x delta.
    const float den = q0 - 2 * a.Wss + b.Wss;
    const float vmin = den != 0 ? 0.5f + 0.25f * (q0 - b.Wss) / den : 0.5f;
    // The move from b to that minimum.
    ParamArray move{};
    for (int l = 1; l <= n; ++l) move[l] = delta[l] * 2 * (vmin - 1) * v;
    ClampIncrement(b.Params, n, move);
    if (const Next next = Trial(b.Params, 1, move, c); next != Next::Iterate) return end_at(next);
    // Choice of the point to take.
    const EvaluatedPoint* taken = nullptr;
    if (c.Wss < q0) {
      if (c.Wss < b.Wss) {
        taken = c.Wss > a.Wss ? &a : &c;
      } else {
        taken = a.Wss > b.Wss ? &b : &a;
      }
    } else if (a.Wss < q0) {
      taken = a.Wss > b.Wss ? &b : &a;
    } else if (b.Wss < q0) {
      taken = &b;
    }
    if (taken == nullptr) {
      start.RestoreTo(ws_);
      if (evaluations_ >= kEvaluationLimit) {
        stop_ = FitTermination::NoImprovement;
        return Next::Finish;
      }
      v *= kFractionRetry;
      continue;
    }
    taken->RestoreTo(ws_);
    // The relative test divides by the new Wss.
    if (ParamsConverged(ws_, move, ws_.ConvergentPrecision)) {
      stop_ = FitTermination::ParamsConverged;
      return Next::Finish;
    }
    if (std::fabs(q0 - ws_.Wss) / ws_.Wss < ws_.ConvergentPrecision) {
      stop_ = FitTermination::WssConverged;
      return Next::Finish;
    }
    ReportIteration(options_, FitterKind::Hartley, ws_);
    if (ws_.IterationCount >= options_.HartleyIterationLimit) {
      stop_ = FitTermination::IterationLimit;
      return Next::Finish;
    }
    return Next::Iterate;
  }
}

FitResult Hartley::Run() {
  ws_.LastFitter = FitterKind::Hartley;
  ReportTitle(options_, FitterKind::Hartley);
  for (;;) {
    const Next next = Iteration();
    if (next == Next::Fail) return UnsuitableResult(failure_);
    if (next == Next::Finish) return FinishedResult(ws_, stop_);
  }
}

}  // namespace

FitResult HartleyFit(FitWorkspace& ws, const FitOptions& options) {
  return Hartley(ws, options).Run();
}

}  // namespace felk
