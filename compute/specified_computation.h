// The specified computation over a study: one data record fitted with the algorithm, model,
// weight, precision and initial values the user chose, or its statistical moments, stored at
// the record number the user chose. The answers come in, already given; the computation asks
// nothing and draws nothing, and the program's screens are one observer.
#pragma once

#include <string>

#include "compute/specified_fit.h"
#include "engine/fit_workspace.h"
#include "platform/status.h"
#include "study_files/data_file.h"

namespace felk::specified {

// The answers to the specified computation's questions.
struct SpecifiedChoices {
  std::string DataFile, ResultsFile;
  int DataNo = 0;           // the data record computed
  int StoringRecordNo = 0;  // where its result is stored
  int AlgorithmCode = 0;    // 0 Simplex, 1 Marquardt, 2 Hartley, kAlgorithmMoments

  // A fit's conditions. The model is the one the initial values belong to (an estimate may
  // have moved to the model with lag time); InitialAmount is y_init of models 10-12.
  int ModelNo = 1;
  int WeightCode = 0;
  float Precision = 0.001f;
  int ParamCount = 0;
  ParamArray InitialParams{};
  float InitialAmount = 0;
};

// The curve of a data record into a fresh workspace: t(0) = 0, the points, dose, infusion time
// and route.
void LoadSpecifiedCurve(const CtRecord& record, FitWorkspace& ws);

// Reads data record DataNo, fits it (or forms its moments) and stores the record. Not ok: the
// data record could not be read, the conditions are unsuitable (kUnsuitableMessage, after
// observer.Unsuitable(); nothing is stored), or the store failed (a message naming the file).
Status ComputeSpecified(const SpecifiedChoices& choices, SpecifiedObserver& observer);

}  // namespace felk::specified
