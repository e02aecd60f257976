// Small studies for the tests of the curve tables and plots: written with the study-file code
// into a fresh sub-directory of the test's scratch directory, then read as the output program
// reads them.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "pk/output_study.h"
#include "study_files/data_file.h"
#include "testing/scratch_dir.h"
#include "testing/study_builder.h"
#include "study_files/results_file.h"
#include "study_files/title_file.h"

namespace felk::testing_fixture {


struct Curve {
  std::vector<std::pair<float, float>> points;  // (t, c)
  float dose = 100;
  float infusion_time = 0;
};

inline CtRecord MakeCtRecord(const Curve& curve) {
  CtRecord record;
  record.Dose = curve.dose;
  record.InfusionTime = curve.infusion_time;
  record.PairCount = static_cast<int>(curve.points.size());
  for (std::size_t i = 0; i < curve.points.size(); ++i) {
    record.Times[i] = curve.points[i].first;
    record.Concentrations[i] = curve.points[i].second;
  }
  return record;
}

inline ResultsRecord FitRecord(int data_no, int model_no, std::vector<float> params,
                               int weight_code = 0, int compartments = 1,
                               int algorithm = kAlgorithmMarquardt) {
  ResultsRecord record;
  record.DataNo = data_no;
  record.AlgorithmCode = algorithm;
  record.WeightCode = weight_code;
  record.CompartmentCount = compartments;
  record.ModelNo = model_no;
  record.ParamCount = static_cast<int>(params.size());
  for (std::size_t k = 0; k < params.size(); ++k) record.Params[k] = params[k];
  return record;
}

// A study "TEST": drug "Theophylline", subject "Rabbits", units ug/ml, h and mg; one data
// record per curve (all in group 1 unless `subjects` says otherwise) and the results records.
struct StudyPlan {
  int route = 0;
  std::vector<int> subjects = {0};  // SubjectCount per group
  std::vector<Curve> curves;        // data records 1, 2, ...
  std::vector<std::pair<int, ResultsRecord>> results;
};

inline OutputStudy WriteStudy(const StudyPlan& plan) {
  StudyTitle title = BlankStudyTitle();
  const char* values[kTitleItemCount] = {"Theophylline ", "Rabbits ", "",   "",   "", "", "",
                                         "ug/ml ",        "",         "h ", "mg "};
  for (int k = 0; k < kTitleItemCount; ++k) title.TitleItems[k].value = values[k];
  title.RouteCode = plan.route;
  title.RouteName = RouteNameOf(plan.route);
  title.GroupCount = static_cast<int>(plan.subjects.size());
  title.SubjectTotal = 0;
  for (std::size_t g = 0; g < plan.subjects.size(); ++g) {
    title.GroupTable[g].SubjectCount = plan.subjects[g];
    title.GroupTable[g].Dose = 100;
    title.SubjectTotal += plan.subjects[g];
  }
  std::vector<CtRecord> data;
  for (const Curve& curve : plan.curves) data.push_back(MakeCtRecord(curve));
  WriteStudyFiles("TEST", title, data, plan.results);

  OutputStudy study;
  SetStudyFileNames(study, "TEST", false);
  ReadOutputTitle(study);
  FixResultsLayout(study);
  return study;
}

// Makes record `record_no` (and its data record) the current record of the study.
inline void Select(OutputStudy& study, int record_no) {
  ReadResults(study, record_no, study.Record);
  ReadData(study, study.Record.DataNo, study.Data);
  study.RecordNo = record_no;
}

}  // namespace felk::testing_fixture
