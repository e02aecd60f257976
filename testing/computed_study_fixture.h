// Small computed studies for the output program's tests, written with the study-file code:
// a scratch directory per test, a title, data records and results records.
#pragma once

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "testing/study_builder.h"
#include "study_files/study_files.h"

namespace felk::testing {


// Title values as the data-entry program stores them: each with its ending blank.
inline StudyTitle MakeTitle(int route_code, const std::vector<int>& subjects,
                            const std::vector<float>& doses) {
  StudyTitle title = BlankStudyTitle();
  const char* values[kTitleItemCount] = {"Drugex", "rat",  "Lab 3", "12-01-1988", "Smith",
                                         "Jones",  ".01",  "ug/ml", "5",          "h",
                                         "mg"};
  for (int i = 0; i < kTitleItemCount; ++i) title.TitleItems[i].value = std::string(values[i]) + " ";
  title.RouteCode = route_code;
  title.RouteName = RouteNameOf(route_code);
  title.GroupCount = static_cast<int>(subjects.size());
  title.SubjectTotal = 0;
  for (std::size_t g = 0; g < subjects.size(); ++g) {
    title.GroupTable[g].SubjectCount = subjects[g];
    title.GroupTable[g].Dose = doses[g];
    title.SubjectTotal += subjects[g];
  }
  return title;
}

// A one-compartment absorption curve A (e^-ke t - e^-ka t) at 12 sampling times, t counted
// from the end of the lag time (0 before it).
inline CtRecord AbsorptionCurve(int group, float dose, float a, float ke = 0.2f, float ka = 1.0f,
                                float lag = 0) {
  static const float times[12] = {0.5f, 1, 1.5f, 2, 3, 4, 5, 6, 8, 10, 12, 16};
  CtRecord rec;
  rec.RouteCode = 2;
  rec.GroupNo = group;
  rec.Dose = dose;
  rec.PairCount = 12;
  for (int i = 0; i < 12; ++i) {
    rec.Times[i] = times[i];
    const float t = times[i] - lag;
    rec.Concentrations[i] = t > 0 ? a * (std::exp(-ke * t) - std::exp(-ka * t)) : 0;
  }
  return rec;
}

inline ResultsRecord FitResult(int data_no, int model_no, int weight, int compartments,
                               int param_count, float wss, std::vector<float> params = {}) {
  ResultsRecord rec;
  rec.DataNo = data_no;
  rec.AlgorithmCode = kAlgorithmMarquardt;
  rec.WeightCode = weight;
  rec.CompartmentCount = compartments;
  rec.Wss = wss;
  rec.CorrelationR = 0.9987f;
  rec.RSquare = 0.9974f;
  rec.GoodnessOfFit = 0.25f;
  rec.MaxAbsError = 0.4f;
  rec.Aic = -12.5f;
  rec.ConvergentPrecision = 0.001f;
  rec.ModelNo = model_no;
  rec.ParamCount = param_count;
  rec.MaxRelErrorPct = 3.5f;
  for (std::size_t k = 0; k < params.size() && k < 6; ++k) {
    rec.Params[k] = params[k];
    rec.StdErrors[k] = params[k] / 10;
  }
  return rec;
}

inline ResultsRecord MomentResult(int data_no) {
  ResultsRecord rec;
  rec.DataNo = data_no;
  rec.AlgorithmCode = kAlgorithmMoments;
  rec.ParamCount = 5;
  rec.Params = {20, 60, 400, 0.5f, 1};
  return rec;
}

inline void WriteStudy(const std::string& base, const StudyTitle& title,
                       const std::vector<CtRecord>& data,
                       const std::vector<std::pair<int, ResultsRecord>>& results) {
  WriteStudyFiles(base, title, data, results);
}

}  // namespace felk::testing
