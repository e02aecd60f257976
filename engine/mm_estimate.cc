/*
 * Derives starting values for the Michaelis-Menten fit from the later part of a curve and tests
 * whether elimination is saturable. Neighbouring samples become points of dt / d(ln C) against
 * their geometric mean concentration, a line with slope 1 / Vm and intercept Km / Vm. MmEstimate
 * picks the best-fitting run of final intervals, and RouteEstimates adds the parameters that
 * depend on the route. NonlinearityTest judges the slope by its t value, while ApplyMmEstimate
 * copies a successful estimate into the workspace.
 */
#include "engine/mm_estimate.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <span>

#include "codes/study_codes.h"
#include "engine/student_t.h"

namespace felk {
namespace {

constexpr float kAutomaticEqualLogTolerance = 1E-12f;

bool LogsEqual(float a, float b, float tolerance) {
  // At tolerance 0 the strict comparison could never hold, so exact equality is tested instead.
  return tolerance > 0 ? std::fabs(a - b) < tolerance : a == b;
}

// Residual sum of squares of the line over (x, y).
float LineRss(std::span<const float> x, std::span<const float> y, const LineFit& fit) {
  float q = 0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    const float r = y[k] - (fit.Slope * x[k] + fit.Intercept);
    q += r * r;
  }
  return q;
}

// Route formulas of step 5: V (and Ka) from the first points of the curve.
bool RouteEstimates(const FitWorkspace& ws, float vm, float km, ParamArray& p) {
  const auto& t = ws.Times;
  const auto& c = ws.Concentrations;
  // Input rate between samples j and j + 1: the observed change plus what elimination removes at
  // the mean concentration. With C = 4 and 6 one time unit apart, Vm = 2 and Km = 5, that is 2 + 2
  // x 5 / 10 = 3.
  auto initial_rate = [&](int j) {
    const float sum = c[j] + c[j + 1];
    return std::fabs((c[j] - c[j + 1]) / (t[j] - t[j + 1])) + 0.5f * vm * sum / (sum / 2 + km);
  };
  p[1] = vm;
  p[2] = km;
  switch (ws.RouteCode) {
    case 0:
      p[3] = ws.Dose / c[1];
      break;
    case 1:
      p[3] = ws.Dose / (initial_rate(1) * ws.InfusionTime);
      break;
    default: {
      const float r1 = initial_rate(1);
      const float r2 = initial_rate(2);
      // The absorption input falls as exp(-Ka t), so Ka is the drop in log rate over the distance
      // between the geometric mean times.
      const float ka = std::fabs((std::log(r1) - std::log(r2)) /
                                 (std::sqrt(t[2] * t[3]) - std::sqrt(t[1] * t[2])));
      p[4] = ka;
      p[3] = ka * ws.Dose * std::exp(-ka * std::sqrt(t[1] * t[2])) / r1;
      break;
    }
  }
  const int count = ws.RouteCode == kExtravascular ? 4 : 3;
  for (int j = 1; j <= count; ++j) {
    if (!std::isfinite(p[j])) return false;
  }
  return true;
}

}  // namespace

MmEstimateResult MmEstimate(const FitWorkspace& ws, const MmOptions& options) {
  MmEstimateResult out;
  out.ParamCount = ws.RouteCode == kExtravascular ? 4 : 3;
  const int n_all = ws.PairCount;
  if (n_all < 1 || n_all > kMaxPoints) return out;
  // Ten samples give k0 = 4 and n = 7, hence six intervals. Four samples are the fewest that pass
  // the check below, which also keeps k0 at 1 or more.
  const int k0 = n_all - n_all / 2 - 1;
  const int n = n_all - k0 + 1;
  if (n <= 3) return out;

  out.Status = MmEstimateStatus::Undefined;
  const auto& t = ws.Times;
  const auto& c = ws.Concentrations;
  // Intervals (i - 1, i), i = k0 + 1 .. N, in time order.
  std::array<float, kMaxPoints> x{}, y{};
  std::size_t count = 0;
  for (int i = k0; i <= n_all; ++i) {
    if (!(c[i] > 0)) return out;
  }
  float log_prev = std::log(c[k0]);
  for (int i = k0 + 1; i <= n_all; ++i) {
    const float log_here = std::log(c[i]);
    // Equal logs would divide by 0 below, so the earlier one is moved by a millionth of its value.
    // A log of 0 does not move, and the finite check then ends the estimate.
    if (LogsEqual(log_prev, log_here, options.EqualLogTolerance)) log_prev = log_here * 1.000001f;
    x[count] = std::sqrt(c[i - 1] * c[i]);
    y[count] = std::fabs((t[i] - t[i - 1]) / (log_prev - log_here));
    if (!std::isfinite(x[count]) || !std::isfinite(y[count])) return out;
    ++count;
    log_prev = log_here;
  }

  // The last L intervals, L = n - 1 down to 3; ties go to the subset with fewer intervals.
  float best_r_square = 1E-15f;
  // Declared outside the loop so that a subset without a defined t value keeps that of the longer
  // subset before it.
  LineFit running;
  for (std::size_t l = count; l >= 3; --l) {
    const std::span<const float> xs(x.data() + count - l, l);
    const std::span<const float> ys(y.data() + count - l, l);
    LineRegression(xs, ys, running);
    // Overwritten on each pass: after the loop these describe the last three intervals, not
    // necessarily Best.
    out.LastRss = LineRss(xs, ys, running);
    out.LastRSquare = running.RSquare;
    if (running.RSquare >= best_r_square) {
      best_r_square = running.RSquare;
      out.Best = running;
      out.IntervalCount = static_cast<int>(l);
      out.RegressionFound = true;
    }
  }
  if (!out.RegressionFound) return out;

  const float b = out.Best.Slope;
  // A slope of 0 or below has no positive Vm. Otherwise slope 0.5 and intercept 2.5 give Vm = 2
  // and Km = 5.
  if (!(b > 0) || !std::isfinite(b)) return out;
  const float vm = 1 / b;
  const float km = out.Best.Intercept / b;
  if (!RouteEstimates(ws, vm, km, out.Params)) return out;
  out.InitialAmount = ws.RouteCode == kIntravenous ? ws.Dose : 0;
  out.Status = MmEstimateStatus::Estimated;
  return out;
}

void ApplyMmEstimate(const MmEstimateResult& estimate, FitWorkspace& ws) {
  if (!estimate.Estimated()) return;
  ws.ParamCount = estimate.ParamCount;
  for (int j = 1; j <= estimate.ParamCount; ++j) ws.Params[j] = estimate.Params[j];
  ws.InitialAmount = estimate.InitialAmount;
}

NonlinearityVerdict NonlinearityTest(const FitWorkspace& ws) {
  NonlinearityVerdict verdict;
  verdict.Estimate = MmEstimate(ws, {kAutomaticEqualLogTolerance});
  if (!verdict.Estimate.RegressionFound) return verdict;
  verdict.DegreesOfFreedom = verdict.Estimate.IntervalCount - 2;
  verdict.CriticalT = StudentTQuantile(verdict.DegreesOfFreedom);
  // One-sided: under first-order elimination the line is flat, and only a significantly rising one
  // points to saturation. A steep slope without usable parameters does not change Kind.
  if (verdict.Estimate.Best.TValue > verdict.CriticalT && verdict.Estimate.Estimated()) {
    verdict.Kind = Kinetics::MichaelisMenten;
  }
  return verdict;
}

}  // namespace felk
