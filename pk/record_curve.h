// The fitted curve of a stored record, recomputed from its parameters with the dose and
// infusion time of its data record. A pass is a series of evaluations at increasing times; the
// Michaelis-Menten models 10-12 carry their integration state from one time to the next.
#pragma once

#include "engine/fit_workspace.h"
#include "pk/output_study.h"

namespace felk {

struct CurvePass {
  FitWorkspace Ws;         // model, Params, Dose, InfusionTime, evaluation route of the record
  float StateTime = 0;     // t_s of models 10-12
  float State = 0;         // y: the amount (route 0) or the concentration
  int ShownPoints = 0;     // min(PairCount, 19), rows of the comparison tables
  bool Failed = false;     // the integration of models 10-12 could not go on
};

// Prepares a pass over study.Record with study.Data: T(0) = 0, state reset.
CurvePass PrepareCurvePass(const OutputStudy& study);
// C_cal(t) >= 0 with starting step h (models 10-12); calls in increasing t within one pass.
// At observation i callers pass t = T(i), h = (T(i) - T(i - 1)) * 0.2. NaN where the stored
// parameters give no number (an integration that fails, a division by zero); callers leave
// such a value out.
float CurveConcentration(CurvePass& pass, float t, float h);

}  // namespace felk
