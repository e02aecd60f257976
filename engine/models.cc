/*
 * Evaluates the fitted curve, its weighted sum of squares and its Jacobian for the model a
 * FitWorkspace names. The run-time model number is turned into a template argument by
 * WithLinearModel, and each instance then runs either in curve_lanes or in the scalar loops here.
 * SelectModel sets the model fields that the later calls read. A prediction given a
 * CurveExponentials leaves its exponentials there, and BuildJacobian takes them over if model,
 * parameters, infusion time and sampling times still match. Points and parameters count from 1.
 */
#include "engine/models.h"

#include <cmath>
#include <cstring>

#include "codes/study_codes.h"
#include "engine/curve_lanes.h"
#include "engine/float_exp.h"
#include "engine/michaelis_menten.h"
#include "engine/model_domain.h"
#include "engine/model_formulas.h"

namespace felk {
namespace {

using formulas::WithLinearModel;
using ExponentialArray = decltype(CurveExponentials::Values);

// Asked once, at the first evaluation (after every static initialisation).
bool InLanes() {
  static const bool lanes = curve_lanes::Available();
  return lanes;
}

// The exponentials of model M's curve at every sampling time, worked out together, in the
// rows of CurveExponentials::Values.
template <int M>
void CurveExponentialsOf(const FitWorkspace& ws, float* e) {
  constexpr int kTerms = formulas::ExponentialCount(M);
  for (int i = 1; i <= ws.PairCount; ++i) {
    float x[kTerms];
    formulas::ExponentArguments<M, float>(ws.Params, ws.Times[i], ws.InfusionTime, x);
    // Stores the arguments by exponential, not by point, so that each row is contiguous for
    // ExpEach below. With rows of 32, exponential 1 of point 3 lands at 1 * 32 + 3 - 1 = 34.
    for (int k = 0; k < kTerms; ++k) e[CurveExponentials::At(k, i)] = x[k];
  }
  // Each row is overwritten in place, arguments in and exponentials out. Just the first PairCount
  // entries are touched; the rest of a row keeps whatever it held.
  for (int k = 0; k < kTerms; ++k) {
    float* row = e + CurveExponentials::At(k, 1);
    float_exp::ExpEach(row, row, ws.PairCount);
  }
}

// Point i's exponentials, gathered from their rows.
template <int M>
void PointExponentials(const float* all, int i, float* e) {
  for (int k = 0; k < formulas::ExponentialCount(M); ++k) e[k] = all[CurveExponentials::At(k, i)];
}

template <int M>
void PredictModel(FitWorkspace& ws, CurveExponentials* keep) {
  if (InLanes()) {
    curve_lanes::Predict<M>(ws, keep);
    return;
  }
  const ParamArray& p = ws.Params;
  const float infusion = ws.InfusionTime;
  ExponentialArray local;
  float* const all = keep != nullptr ? keep->Values.data() : local.data();
  CurveExponentialsOf<M>(ws, all);
  float wss = 0;
  for (int i = 1; i <= ws.PairCount; ++i) {
    float e[formulas::kMostExponentials];
    PointExponentials<M>(all, i, e);
    const float t = ws.Times[i];
    const float c = formulas::ValueOf<M, float>(p, t, infusion, e);
    // The value is kept before the clip because its sign tells ModelJacobian which rows are 0. For
    // c = -0.5, a concentration of 2 and weight 1, the prediction is 0, the residual 2 and the
    // share of Wss 4, while Unclipped holds -0.5.
    if (keep != nullptr) keep->Unclipped[i] = c;
    // As ModelConcentration() clips the curve.
    const float predicted = c < 0 ? 0.0f : c;
    const float residual = ws.Concentrations[i] - predicted;
    ws.PredictedConc[i] = predicted;
    ws.Residuals[i] = residual;
    wss = wss + residual * residual * ws.Weights[i];
  }
  ws.Wss = wss;
  // Marked last, when Values and Unclipped are both filled for these parameters, since the mark is
  // what lets BelongTo() accept them.
  if (keep != nullptr) keep->MarkAsOf(ws);
}

template <int M>
void ModelJacobian(FitWorkspace& ws, const CurveExponentials* known) {
  if (InLanes()) {
    curve_lanes::Jacobian<M>(ws, known);
    return;
  }
  // One flag governs both the exponentials and the Unclipped values, as the two come from the same
  // evaluation. Without a match everything is worked out afresh in local, and known is left
  // unchanged.
  const bool reuse = known != nullptr && known->BelongTo(ws);
  const ParamArray& p = ws.Params;
  const float infusion = ws.InfusionTime;
  ExponentialArray local;
  const float* all = local.data();
  if (reuse) {
    all = known->Values.data();
  } else {
    CurveExponentialsOf<M>(ws, local.data());
  }
  for (int i = 1; i <= ws.PairCount; ++i) {
    ParamArray& row = ws.Jacobian[i];
    const float t = ws.Times[i];
    float e[formulas::kMostExponentials];
    PointExponentials<M>(all, i, e);
    const float c = reuse ? known->Unclipped[i] : formulas::ValueOf<M, float>(p, t, infusion, e);
    // Where the curve was clipped to 0 (before the lag time, or wherever the formula went
    // negative) the fitted curve is flat in every parameter: its row is 0.
    if (c < 0) {
      row.fill(0);
    } else {
      formulas::GradientOf<M, float>(p, t, infusion, e, row);
    }
  }
}

}  // namespace

void CurveExponentials::MarkAsOf(const FitWorkspace& ws) {
  Valid = true;
  ModelNo = ws.ModelNo;
  PairCount = ws.PairCount;
  InfusionTime = ws.InfusionTime;
  Params = ws.Params;
  Times = ws.Times;
}

// Compares bits, not values, so 0 and -0 count as different and a NaN matches itself. The whole
// Params array is compared, so a change in a slot beyond the model's count also rejects the match.
bool CurveExponentials::BelongTo(const FitWorkspace& ws) const {
  if (!Valid || ModelNo != ws.ModelNo || PairCount != ws.PairCount ||
      std::memcmp(&InfusionTime, &ws.InfusionTime, sizeof InfusionTime) != 0)
    return false;
  if (std::memcmp(Params.data(), ws.Params.data(), sizeof Params) != 0) return false;
  // The extra one covers slot 0, which comes before the first point: 7 points compare 8 floats. A
  // negative count is taken as 0, and the size test in the return keeps memcmp inside the array.
  const auto points = static_cast<std::size_t>(PairCount < 0 ? 0 : PairCount) + 1;
  return points <= Times.size() &&
         std::memcmp(Times.data(), ws.Times.data(), points * sizeof(float)) == 0;
}

bool PredictLinear(FitWorkspace& ws, CurveExponentials* keep) {
  return WithLinearModel(ws.ModelNo, [&]<int M>() { PredictModel<M>(ws, keep); });
}

namespace {

// A flag already set on entry refuses the evaluation just as a fresh overflow does. On refusal the
// predictions, residuals, Wss and keep stay as they were, so the caller must not read them as
// results for the current Params.
template <int M>
bool GuardedPrediction(FitWorkspace& ws, CurveExponentials* keep) {
  if (ExponentOverflowsOf<M>(ws.Times[1], ws.Times[ws.PairCount], ws.Params))
    ws.OverflowFlag = true;
  if (ws.OverflowFlag) return false;
  PredictModel<M>(ws, keep);
  return true;
}

}  // namespace

bool GuardAndPredictLinear(FitWorkspace& ws, CurveExponentials* keep, bool& evaluated) {
  return WithLinearModel(ws.ModelNo, [&]<int M>() { evaluated = GuardedPrediction<M>(ws, keep); });
}

// Settles both the model and the choice of lanes here, so calls through the pointer repeat
// neither. The pointer is tied to model_no: after SelectModel() picks another model it must be
// fetched again.
LinearEvaluation LinearEvaluationOf(int model_no) {
  LinearEvaluation evaluation = nullptr;
  WithLinearModel(model_no, [&]<int M>() {
    evaluation = InLanes() ? &curve_lanes::GuardedPredict<M> : &GuardedPrediction<M>;
  });
  return evaluation;
}

float GuardedWss(const FitWorkspace& ws, int model, const ParamArray& p) {
  // Stays infinite unless the lambda reaches a sum; the return on overflow leaves the lambda, not
  // this function.
  float wss = HUGE_VALF;
  WithLinearModel(model, [&]<int M>() {
    if (ExponentOverflowsOf<M>(ws.Times[1], ws.Times[ws.PairCount], p)) return;
    if (InLanes()) {
      wss = curve_lanes::Wss<M>(ws, p);
      return;
    }
    // Without the inline steps every exponential comes from the library, as here.
    float sum = 0;
    for (int i = 1; i <= ws.PairCount; ++i) {
      float e[formulas::kMostExponentials];
      const float t = ws.Times[i];
      formulas::Exponentials<M, float>(p, t, ws.InfusionTime, e);
      const float c = formulas::ValueOf<M, float>(p, t, ws.InfusionTime, e);
      const float residual = ws.Concentrations[i] - (c < 0 ? 0.0f : c);
      sum = sum + residual * residual * ws.Weights[i];
    }
    wss = sum;
  });
  return wss;
}

int ModelParamCount(int model_no, int route_code) {
  if (IsLinearModel(model_no)) return FindModel(model_no)->ParamCount;
  return route_code == kExtravascular ? 4 : 3;
}

int CompartmentCount(int model_no) {
  const ModelRow* row = FindModel(model_no);
  return row == nullptr ? 1 : row->Compartments;
}

// RouteCode and Dose must be set beforehand, as the count and the initial amount are derived from
// them. Params and OverflowFlag are not touched.
void SelectModel(FitWorkspace& ws, int model_no) {
  ws.ModelNo = model_no;
  ws.ParamCount = ModelParamCount(model_no, ws.RouteCode);
  ws.NonlinearKinetics = IsNonlinearModel(model_no);
  ws.InitialAmount = ws.RouteCode == kIntravenous ? ws.Dose : 0;
}

float ModelConcentration(const FitWorkspace& ws, float t) {
  // A NaN is not below 0, so it passes through the clip unchanged.
  const float c = formulas::UnclippedConcentration<float>(ws.ModelNo, ws.Params, t, ws.InfusionTime);
  // Also the only handling of times before the lag time of models 6 and 8.
  return c < 0 ? 0.0f : c;
}

void ModelGradient(const FitWorkspace& ws, float t, ParamArray& d) {
  formulas::UnclippedGradient<float>(ws.ModelNo, ws.Params, t, ws.InfusionTime, d);
}

// For model 1 with k = -1, a last time of 31 gives -31, below the limit of -30, and sets the flag;
// a last time of 30 does not.
void ExponentGuard(FitWorkspace& ws) {
  WithLinearModel(ws.ModelNo, [&]<int M>() {
    if (ExponentOverflowsOf<M>(ws.Times[1], ws.Times[ws.PairCount], ws.Params))
      ws.OverflowFlag = true;
  });
}

bool BuildJacobian(FitWorkspace& ws, const CurveExponentials* known) {
  if (IsNonlinearModel(ws.ModelNo)) return NonlinearJacobian(ws);
  if (WithLinearModel(ws.ModelNo, [&]<int M>() { ModelJacobian<M>(ws, known); })) return true;
  // Reached for model numbers at or below kNoModel, since larger ones are handled by the two
  // branches above.
  for (int i = 1; i <= ws.PairCount; ++i) {
    ParamArray& row = ws.Jacobian[i];
    const float t = ws.Times[i];
    // Where the curve was clipped to 0 (before the lag time, or wherever the formula went
    // negative) the fitted curve is flat in every parameter: its row is 0.
    if (formulas::UnclippedConcentration<float>(ws.ModelNo, ws.Params, t, ws.InfusionTime) < 0) {
      row.fill(0);
    } else {
      ModelGradient(ws, t, row);
    }
  }
  return true;
}

}  // namespace felk
