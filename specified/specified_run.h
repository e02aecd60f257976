// One run of the specified computation: the choices the user makes one by one and the working
// set they fill.
#pragma once

#include <array>
#include <string>

#include "engine/fit_workspace.h"
#include "platform/platform.h"
#include "study_files/study_files.h"

namespace felk::specified {



struct SpecRun {
  StudyFileNames files;
  StudyTitle title;
  CtRecord record;
  int DataNo = 0;
  int StoringRecordNo = 0;
  int SuggestedRecord = 0;  // the study's last subject-moments record
  int AlgorithmCode = 0;    // 0 Simplex, 1 Marquardt, 2 Hartley, 3 moments
  int InitialValueMethod = 1;
  // The weight menu; an estimate replaces the chosen entry by the weight's short label.
  std::array<std::string, 3> WeightEntries{"1.   1", "2.   1/C", "3.   1/C/C"};
  FitWorkspace ws;
};

// The questions, in the order the run asks them.
void AskFileName(Platform& p, SpecRun& run);
void AskDataNo(Platform& p, SpecRun& run);
void AskStoringRecord(Platform& p, SpecRun& run);
void AskAlgorithm(Platform& p, SpecRun& run);
void AskModel(Platform& p, SpecRun& run);
void AskWeight(Platform& p, SpecRun& run);
void AskPrecision(Platform& p, SpecRun& run);
void AskInitialValueMethod(Platform& p, SpecRun& run);

// Fills ws.Params (and ParamCount) by the chosen method and shows the values gained.
void GainInitialValues(Platform& p, SpecRun& run);

// The curve of the record in the workspace, t(0) = 0.
void LoadCurve(SpecRun& run);

}  // namespace felk::specified
