/*
 * Builds the records a results file stores, from a workspace after a fit or from a moments result.
 * The fit and moments builders fill the record first and check it for finite numbers last, while
 * the failure builder needs no check. All three fail through MarkFailed, which wipes the numbers
 * but leaves DataNo, WeightCode, ModelNo, ParamCount and CompartmentCount, so a failure still
 * tells what it belongs to.
 */
#include "compute/results_writer.h"

#include <cmath>

namespace felk {
namespace {

constexpr int kMomentParamCount = 5;

// ParamCount must already fit the record's arrays, as it bounds the loop; both callers set it to a
// clamped count or to kMomentParamCount first. Pairs beyond it are not looked at.
bool AllFinite(const ResultsRecord& r) {
  bool finite = std::isfinite(r.Wss) && std::isfinite(r.CorrelationR) &&
                std::isfinite(r.RSquare) && std::isfinite(r.GoodnessOfFit) &&
                std::isfinite(r.MaxAbsError) && std::isfinite(r.Aic) &&
                std::isfinite(r.ConvergentPrecision) && std::isfinite(r.MaxRelErrorPct);
  for (int k = 0; k < r.ParamCount; ++k)
    finite = finite && std::isfinite(r.Params[k]) && std::isfinite(r.StdErrors[k]);
  return finite;
}

// Clamps the count to 0..kResultsParamPairs, because it bounds the loops that index Params and
// StdErrors.
int StoredParamCount(int param_count) {
  return param_count < 0 ? 0 : (param_count > kResultsParamPairs ? kResultsParamPairs
                                                                 : param_count);
}

// Zero statistics, precision, parameters and standard errors: a record without result.
void MarkFailed(ResultsRecord& r) {
  r.AlgorithmCode = kAlgorithmFailed;
  r.Wss = r.CorrelationR = r.RSquare = r.GoodnessOfFit = r.MaxAbsError = r.Aic = 0;
  r.ConvergentPrecision = 0;
  r.MaxRelErrorPct = 0;
  r.Params.fill(0);
  r.StdErrors.fill(0);
}

}  // namespace

ResultsRecord FitResultsRecord(const FitWorkspace& ws, int data_no, int algorithm_code) {
  ResultsRecord r;
  r.DataNo = data_no;
  r.AlgorithmCode = algorithm_code;
  r.WeightCode = ws.WeightCode;
  r.CompartmentCount = ws.CompartmentCount;
  r.Wss = ws.Wss;
  r.CorrelationR = ws.CorrelationR;
  r.RSquare = ws.RSquare;
  r.GoodnessOfFit = ws.GoodnessOfFit;
  r.MaxAbsError = ws.MaxAbsError;
  r.Aic = ws.Aic;
  r.ConvergentPrecision = ws.ConvergentPrecision;
  r.ModelNo = ws.ModelNo;
  r.ParamCount = StoredParamCount(ws.ParamCount);
  r.MaxRelErrorPct = ws.MaxRelErrorPct;
  // The workspace counts parameters from 1 and the record from 0: with ParamCount 4, P(1)..P(4) go
  // to Params[0]..Params[3].
  for (int k = 1; k <= r.ParamCount; ++k) {
    r.Params[k - 1] = ws.Params[k];
    r.StdErrors[k - 1] = ws.StdErrors[k];
  }
  if (!AllFinite(r)) MarkFailed(r);
  return r;
}

ResultsRecord FailureResultsRecord(const FitWorkspace& ws, int data_no, int compartment_count) {
  ResultsRecord r;
  r.DataNo = data_no;
  r.WeightCode = ws.WeightCode;
  r.CompartmentCount = compartment_count;
  r.ModelNo = ws.ModelNo;
  r.ParamCount = StoredParamCount(ws.ParamCount);
  MarkFailed(r);
  return r;
}

ResultsRecord MomentResultsRecord(const MomentsResult& moments, const ResultsRecord& base,
                                  int data_no) {
  ResultsRecord r = base;
  r.DataNo = data_no;
  r.AlgorithmCode = kAlgorithmMoments;
  r.ParamCount = kMomentParamCount;
  // Clears what the base fit left, since moments have no standard errors and fill only five
  // parameters.
  r.Params.fill(0);
  r.StdErrors.fill(0);
  r.Params[0] = moments.s0;
  r.Params[1] = moments.s1;
  r.Params[2] = moments.s2;
  r.Params[3] = moments.k;
  r.Params[4] = moments.p5;
  r.CorrelationR = moments.correlation_r;
  // The check also covers statistics copied from `base`, so a Wss there that is not finite fails
  // the moments record too.
  if (!moments.ok() || !AllFinite(r)) MarkFailed(r);
  return r;
}

}  // namespace felk
